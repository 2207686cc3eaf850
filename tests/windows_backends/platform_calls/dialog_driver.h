// Drives a modal dialog from a second thread: waits for a top-level window with the caption,
// runs the test's steps on it (sending and posting messages as a user's clicks would), and
// keeps what the steps observed. The dialog itself runs on the test's main thread.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

class DialogDriver {
public:
    using Steps = std::function<void(HWND dialog)>;
    DialogDriver(std::string caption, Steps steps) : caption_(std::move(caption)), steps_(std::move(steps)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~DialogDriver() { Join(); }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    bool found() const { return found_; }

    static std::string ControlText(HWND dialog, int id) {
        char text[8192] = "";
        SendDlgItemMessageA(dialog, id, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
        return text;
    }
    static std::string WindowText(HWND window) {
        char text[1024] = "";
        SendMessageA(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
        return text;
    }
    static void Press(HWND dialog, int button) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0); }
    // Waits until the condition holds (or 60 s passed, which only a hang takes, even on a loaded
    // machine); answers whether it held.
    static bool WaitFor(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    void Run() {
        HWND dialog = nullptr;
        WaitFor([&] {
            dialog = FindWindowA(nullptr, caption_.c_str());
            return dialog != nullptr && IsWindowVisible(dialog);
        });
        if (!dialog) return;
        found_ = true;
        steps_(dialog);
    }

    std::string caption_;
    Steps steps_;
    bool found_ = false;
    std::thread thread_;
};
