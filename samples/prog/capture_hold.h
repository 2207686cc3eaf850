// Holding a picture still for a screenshot taken from outside the game.
//
// A script that wants a screenshot creates "capture.request" in the game's working folder
// before it starts the game. From the frame the game names on, the game keeps its picture
// unchanged; once that picture has been presented twice it writes "capture.ready" and logs a
// line, and it holds the picture until the script removes "capture.request" (its screenshot
// is taken) or 15 seconds pass. Without the request file nothing changes. Only update calls
// Step: an update follows the present of the frame before it.
#pragma once

#include <braxo/braxo.h>

#include <cstdint>
#include <cstdio>

class CaptureHold {
public:
    // Call once per update with the update's number; true while the picture must stay still
    // (the game then neither ends nor changes what it draws).
    bool Step(BX_Interface* bx, const char* game, int update, int from_update) {
        switch (state_) {
            case kIdle:
                if (update < from_update) return false;
                if (!Exists("capture.request")) {
                    state_ = kDone;
                    return false;
                }
                state_ = kHolding;
                started_ = bx->BX_GetMilliseconds();
                presents_ = 0;
                return true;
            case kHolding: {
                if (++presents_ == 2) {
                    if (FILE* file = std::fopen("capture.ready", "wb")) std::fclose(file);
                    bx->BX_Print(3, "%s: picture held for the capture", game);
                }
                const bool released = presents_ > 2 && !Exists("capture.request");
                const bool late = uint32_t(bx->BX_GetMilliseconds() - started_) > kLimitMs;
                if (!released && !late) return true;
                bx->BX_Print(3, "%s: capture %s", game, released ? "done" : "not taken within 15 s");
                state_ = kDone;
                return false;
            }
            default: return false;
        }
    }
    bool Holding() const { return state_ == kHolding; }

private:
    static bool Exists(const char* name) {
        FILE* file = std::fopen(name, "rb");
        if (!file) return false;
        std::fclose(file);
        return true;
    }
    static constexpr uint32_t kLimitMs = 15000;
    enum State { kIdle, kHolding, kDone } state_ = kIdle;
    uint32_t started_ = 0;
    int presents_ = 0;
};
