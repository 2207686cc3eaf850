// Loading and freeing samples through the engine's file API, and reading play lists.
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "filesystem/file_api.h"
#include "windows_backends/sound/velm.h"
#include "windows_backends/sound/velm_lock.h"
#include "windows_backends/sound/velm_sample.h"

namespace {

// Lets the WAV and OGG readers pull bytes from an open engine file without knowing the file API.
// It borrows the handle: VELM_LoadSample closes it after the reader returns, so the source must
// not be used beyond that point.
class FileSource : public VelmSource {
public:
    explicit FileSource(BX_FileHandle* file) : file_(file) {}
    int Read(void* destination, int bytes) override {
        return bytes > 0 ? BX_FileSystem_ReadFile(destination, bytes, file_) : 0;
    }
    int Size() const override { return file_->size > 0 ? file_->size : 0; }

private:
    BX_FileHandle* file_;
};

char* CopyText(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// Tests the last four characters. OR with 0x20 turns an ASCII capital into its small letter, so
// "a.OGG" (length 5, dot at index 1) passes, while names shorter than four characters fail before
// any indexing.
bool EndsWithOgg(const char* path) {
    size_t n = std::strlen(path);
    if (n < 4 || path[n - 4] != '.') return false;
    const char* e = path + n - 3;
    return (e[0] | 0x20) == 'o' && (e[1] | 0x20) == 'g' && (e[2] | 0x20) == 'g';
}

struct PlayListBuilder {
    VELM_Sample* list;
};

// Runs once for each path the parser reports. The first entry kept fixes the list's bits and
// channels, and later ones must match, since one channel buffer of one format plays them all. An
// entry with 0 channels or beyond the 64th is destroyed here.
void AddPlayListLine(void* context, const char* path) {
    VELM_Sample* list = static_cast<PlayListBuilder*>(context)->list;
    VELM_Sample* entry = VELM_LoadSample(path, VELM_LOAD_STREAM);
    if (!entry) return;
    bool usable = entry->channels != 0 && list->entry_count < VELM_MAX_PLAY_LIST;
    if (usable && list->entry_count > 0 && (entry->bits != list->bits || entry->channels != list->channels)) {
        BXI_PrintDebug("Sample format of '%s' differs from the first play list sample.\n", entry->name);
        usable = false;
    }
    if (!usable) {
        // Not kept, so not kept in memory either.
        VELM_DestroySample(entry);
        return;
    }
    if (list->entry_count == 0) {
        list->bits = entry->bits;
        list->channels = entry->channels;
    }
    list->entries[list->entry_count++] = entry;
}

}  // namespace

// Returns null only when the record cannot be allocated or the file cannot be opened. If the
// reader fails, the record still comes back, with zero in the fields nobody filled, so callers
// test a field such as channels, as AddPlayListLine does.
VELM_Sample* VELM_LoadSample(const char* path, int flags) {
    VELM_Sample* sample = static_cast<VELM_Sample*>(std::calloc(1, sizeof(VELM_Sample)));
    if (!sample) return nullptr;
    sample->name = CopyText(path ? path : "");
    sample->load_flags = flags;
    if (flags & VELM_LOAD_EMPTY) {
        VELM_Trace("VELM sample '%s' NULL created ok.", sample->name);
        return sample;
    }
    BX_FileHandle* file = path ? BX_FileSystem_OpenFile(path, "r") : nullptr;
    if (!file) {
        VELM_Trace("VELM File not found, loading sample '%s' failed.", sample->name);
        VELM_DestroySample(sample);
        return nullptr;
    }
    FileSource source(file);
    bool ok = EndsWithOgg(path) ? LoadSampleOgg(sample, &source, source.Size())
                                : LoadSampleWAV(sample, &source, sample->name);
    BX_FileSystem_CloseFile(file);
    if (!ok) VELM_Trace("VELM Loading sample '%s' failed.", sample->name);
    return sample;
}

void VELM_FreeSample(VELM_Sample* sample) {
    if (!sample) return;
    // Every channel of the sample is finished under the lock before anything is freed, so the
    // feeder never reads freed data. The play list's entries are its own and go with it.
    VELM_Lock();
    VELM_StopChannelsOfSample(sample);
    if (sample->kind == VELM_KIND_PLAY_LIST) {
        for (int i = 0; i < sample->entry_count; ++i) VELM_DestroySample(sample->entries[i]);
    }
    VELM_DestroySample(sample);
    VELM_Unlock();
}

// Starts from an empty record, which opens no file, and then reads the text itself. Once the file
// opens, the list is returned even if no entry could be used.
VELM_Sample* VELM_LoadPlayList(const char* path) {
    VELM_Sample* list = VELM_LoadSample(path, VELM_LOAD_EMPTY);
    if (!list) return nullptr;
    list->kind = VELM_KIND_PLAY_LIST;
    list->channels = 2;
    BX_FileHandle* file = BX_FileSystem_OpenFile(path, "r");
    if (!file) {
        VELM_DestroySample(list);
        return nullptr;
    }
    int size = file->size > 0 ? file->size : 0;
    char* text = static_cast<char*>(std::malloc(size ? static_cast<size_t>(size) : 1));
    int got = text && size ? BX_FileSystem_ReadFile(text, size, file) : 0;
    BX_FileSystem_CloseFile(file);
    PlayListBuilder builder{list};
    // The text carries no terminating zero, so the parser gets the number of bytes really read; a
    // short read parses just that part.
    if (got > 0) VELM_ParsePlayList(text, got, AddPlayListLine, &builder);
    std::free(text);
    return list;
}
