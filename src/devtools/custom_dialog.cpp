// "GameCustomDialogSend": a developer stand-in for the platform's custom dialog. It shows
// what the game sent as a developer popup and answers the game as the real dialog would,
// with a BX_EVENT_CUSTOM_DIALOG_SENT event carrying "SEND_OK".
#include <cstring>

#include "base/report.h"
#include "base/util/strings.h"
#include "core/input/events.h"
#include "devtools/devtools_internal.h"
#include "filesystem/file_api.h"

namespace {

constexpr int kFieldSize = 1023;           // at most 1022 characters a field
constexpr int kMaxImageBytes = 163840;     // 160 KB
constexpr int kSeekEnd = 2;

int g_dialog_counter = 0;

const char* Text(const char* field) { return field ? field : ""; }

}  // namespace

const char* BXI_CustomDialogPlatformCall(const char* command, const char* argument) {
    if (!command || std::strcmp(command, "GameCustomDialogSend") != 0) return nullptr;
    char name[kFieldSize], detail[kFieldSize], message[kFieldSize], image[kFieldSize];
    const char* data_name = BXI_GetToken(name, kFieldSize, argument, ";", 0);
    const char* data_detail = BXI_GetToken(detail, kFieldSize, argument, ";", 1);
    const char* user_message = BXI_GetToken(message, kFieldSize, argument, ";", 2);
    const char* image_name = BXI_GetToken(image, kFieldSize, argument, ";", 3);
    ++g_dialog_counter;

    if (image_name) {
        if (BX_FileHandle* file = BX_FileSystem_OpenFile(image_name, "r")) {
            BX_FileSystem_SeekFile(file, 0, kSeekEnd);
            const int size = BX_FileSystem_GetFilePosition(file);
            if (size > kMaxImageBytes)
                BXI_Popup(BX_LOG_INFO, "Game Alert #%d\n\nFile '%s' is too large! It can be max 160KB.",
                          g_dialog_counter, image_name);
            BX_FileSystem_CloseFile(file);
        }
    }
    BXI_Popup(BX_LOG_INFO, "Game Alert #%d\n\nUser message: '%s'\nData name: '%s'\nData detail: '%s'\nImage file name: '%s'",
              g_dialog_counter, Text(user_message), Text(data_name), Text(data_detail), Text(image_name));

    BX_Event event;
    BXI_InitEvent(&event, BX_EVENT_CUSTOM_DIALOG_SENT);
    event.payload.custom_dialog_sent.text = "SEND_OK";
    BXI_QueueEvent(&event);
    return nullptr;
}
