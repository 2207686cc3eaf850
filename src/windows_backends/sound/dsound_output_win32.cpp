// The Velvet Mixer's output on DirectSound. DSOUND.DLL is loaded at run time, never
// imported, so a machine without it runs silently on the null sound implementation.
// Buffer descriptions are sized with sizeof: a description of any other size is refused.
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <dsound.h>

#include "windows_backends/sound/velm_output.h"

namespace {

// These must match the signatures and calling convention of the DLL's exports, as GetProcAddress
// checks neither.
typedef HRESULT(WINAPI* DirectSoundCreateFunction)(LPCGUID, LPDIRECTSOUND*, LPUNKNOWN);
typedef HRESULT(WINAPI* DirectSoundEnumerateFunction)(LPDSENUMCALLBACKA, LPVOID);

// Returning TRUE asks for the next device, so the enumeration runs to its end; nothing about the
// devices is kept.
BOOL CALLBACK NextDevice(LPGUID, LPCSTR, LPCSTR, LPVOID) { return TRUE; }

// Describes 16-bit PCM. The block size is set before the byte rate that is derived from it: two
// channels at 44100 Hz give 2 * 2 = 4 bytes per block and 176400 bytes per second.
WAVEFORMATEX Format(int channels, int rate) {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(2 * channels);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.cbSize = 0;
    return format;
}

// Takes over one reference to the DirectSound buffer, which must not be null, and releases it when
// deleted. The methods pass DirectSound's result codes on unchanged, so a negative value is a
// failure.
class DirectSoundBuffer : public VelmBuffer {
public:
    explicit DirectSoundBuffer(IDirectSoundBuffer* buffer) : buffer_(buffer) {}
    ~DirectSoundBuffer() override {
        if (buffer_) buffer_->Release();
    }
    int32_t Play(bool looping) override { return buffer_->Play(0, 0, looping ? DSBPLAY_LOOPING : 0); }
    int32_t Stop() override { return buffer_->Stop(); }
    int32_t SetCurrentPosition(uint32_t position) override { return buffer_->SetCurrentPosition(position); }
    int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) override {
        // DWORD and uint32_t are different types on Windows, so the values go through locals;
        // being zeroed first, they also give the caller defined positions after a failure.
        DWORD p = 0, w = 0;
        HRESULT result = buffer_->GetCurrentPosition(&p, &w);
        *play = p;
        *write = w;
        return result;
    }
    int32_t Lock(void** data, uint32_t* bytes) override {
        DWORD size = 0;
        // The lock covers the whole buffer from offset 0 and so never wraps round its end, which
        // is why the second pointer and size are null here and in Unlock.
        HRESULT result = buffer_->Lock(0, 0, data, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
        *bytes = size;
        return result;
    }
    int32_t Unlock(void* data, uint32_t bytes) override { return buffer_->Unlock(data, bytes, nullptr, 0); }
    int32_t SetVolume(int32_t volume) override { return buffer_->SetVolume(volume); }
    int32_t SetPan(int32_t pan) override { return buffer_->SetPan(pan); }
    int32_t SetFrequency(uint32_t hertz) override { return buffer_->SetFrequency(hertz); }
    int32_t Restore() override { return buffer_->Restore(); }

private:
    IDirectSoundBuffer* buffer_;
};

// Owns both the device and the library it came from. Buffers made by CreateBuffer should be
// deleted before it, because their code lives in that library too.
class DirectSoundOutput : public VelmOutput {
public:
    DirectSoundOutput(HMODULE library, IDirectSound* device) : library_(library), device_(device) {}
    ~DirectSoundOutput() override {
        // The device goes first: its Release runs code inside the library that the next line may
        // unload.
        if (device_) device_->Release();
        if (library_) FreeLibrary(library_);
    }
    int32_t SetWindow(void* window) override {
        // DirectSound insists on a window handle, so the desktop window serves while the program
        // has none. The priority level is what permits SetPrimaryFormat, so this call has to come
        // before that one.
        HWND hwnd = window ? static_cast<HWND>(window) : GetDesktopWindow();
        return device_->SetCooperativeLevel(hwnd, DSSCL_PRIORITY);
    }
    int32_t SetPrimaryFormat(int rate, const char** failed_call) override {
        // For a primary buffer DirectSound wants the size and format fields left at zero; the
        // format is set by a separate call below.
        DSBUFFERDESC description = {};
        description.dwSize = sizeof description;
        description.dwFlags = DSBCAPS_PRIMARYBUFFER;
        IDirectSoundBuffer* primary = nullptr;
        HRESULT result = device_->CreateSoundBuffer(&description, &primary, nullptr);
        if (FAILED(result)) {
            *failed_call = "CreateSoundBuffer";
            return result;
        }
        WAVEFORMATEX format = Format(2, rate);
        result = primary->SetFormat(&format);
        primary->Release();
        if (FAILED(result)) *failed_call = "SetFormat";
        return result;
    }
    // On success the caller owns the new buffer and deletes it; on failure the pointer is set to
    // null and the result code says why.
    int32_t CreateBuffer(int channels, int rate, int bytes, VelmBuffer** buffer) override {
        WAVEFORMATEX format = Format(channels, rate);
        DSBUFFERDESC description = {};
        description.dwSize = sizeof description;
        // SetVolume, SetPan and SetFrequency work only on a buffer created with the matching
        // control flag, so dropping one here makes that call fail.
        description.dwFlags = 0x180E8;  // position 2, global focus, volume, pan, frequency, software
        description.dwBufferBytes = static_cast<DWORD>(bytes);
        description.lpwfxFormat = &format;
        IDirectSoundBuffer* created = nullptr;
        HRESULT result = device_->CreateSoundBuffer(&description, &created, nullptr);
        if (FAILED(result)) {
            *buffer = nullptr;
            return result;
        }
        *buffer = new DirectSoundBuffer(created);
        return result;
    }

private:
    HMODULE library_;
    IDirectSound* device_;
};

}  // namespace

// Loads the library and walks its devices ahead of the real opening. The reference is not released
// here but returned as the handle, so a later LoadLibraryA in VELM_OpenPlatformOutput finds the
// library already in memory.
void* VELM_PrefetchPlatformOutput() {
    HMODULE library = LoadLibraryA("DSOUND.DLL");
    if (!library) return nullptr;
    auto enumerate = reinterpret_cast<DirectSoundEnumerateFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "DirectSoundEnumerateA")));
    if (enumerate) enumerate(NextDevice, nullptr);
    return library;
}

// A null answer has two meanings: with failed_call still null DirectSound is not available at all,
// and with a name in it the device could not be created and code holds the result. The caller owns
// the returned output.
VelmOutput* VELM_OpenPlatformOutput(const char** failed_call, int32_t* code) {
    *failed_call = nullptr;
    *code = 0;
    HMODULE library = LoadLibraryA("DSOUND.DLL");
    if (!library) return nullptr;
    auto create = reinterpret_cast<DirectSoundCreateFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "DirectSoundCreate")));
    if (!create) {
        FreeLibrary(library);
        return nullptr;
    }
    IDirectSound* device = nullptr;
    HRESULT result = create(nullptr, &device, nullptr);
    if (FAILED(result) || !device) {
        *failed_call = "DirectSoundCreate";
        *code = result;
        FreeLibrary(library);
        return nullptr;
    }
    // From here on the output holds the library reference and frees it in its destructor.
    return new DirectSoundOutput(library, device);
}
