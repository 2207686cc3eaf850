// A transport for the HTTP client that plays scripted answers from memory and records what
// the client sent, one entry per connection. Used by the client tests and the fuzz target.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "filesystem/http_transport.h"

class ScriptedHttpTransport : public BXHttpTransport {
public:
    struct Answer {
        ConnectResult connect = kConnected;
        std::string bytes;      // what the peer sends
        int end = kClosed;      // what Receive answers once the bytes are used up: kClosed or kFailed
        std::vector<int> cuts;  // sizes of successive receives, the last repeating; empty: as asked
        bool send_fails = false;
    };
    struct Connection {
        std::string host;
        uint16_t port = 0;
        std::string sent;
    };

    std::deque<Answer> answers;  // one per connection; none left: the connect fails
    std::vector<Connection> connections;
    // Called before each receive with the number of bytes of the answer delivered so far.
    std::function<void(size_t delivered)> on_receive;

    void Add(const std::string& bytes, int end = kClosed) {
        Answer a;
        a.bytes = bytes;
        a.end = end;
        answers.push_back(a);
    }

    ConnectResult Connect(const char* host, uint16_t port, const BXHttpCancel& cancel) override {
        if (cancel.IsSet()) return kConnectCancelled;
        if (answers.empty()) return kConnectFailed;
        current_ = answers.front();
        answers.pop_front();
        offset_ = 0;
        cut_ = 0;
        if (current_.connect != kConnected) return current_.connect;
        connections.push_back({host ? host : "", port, std::string()});
        open_ = true;
        return kConnected;
    }

    int Send(const char* data, int length, const BXHttpCancel&) override {
        if (!open_ || current_.send_fails) return kFailed;
        connections.back().sent.append(data, size_t(length));
        return length;
    }

    int Receive(char* buffer, int capacity, const BXHttpCancel& cancel) override {
        if (on_receive) on_receive(offset_);
        if (!open_) return kFailed;
        if (offset_ >= current_.bytes.size()) return current_.end;
        if (cancel.IsSet()) return kCancelled;
        size_t n = size_t(capacity);
        if (!current_.cuts.empty()) {
            int cut = current_.cuts[cut_ < current_.cuts.size() ? cut_ : current_.cuts.size() - 1];
            ++cut_;
            if (cut > 0 && size_t(cut) < n) n = size_t(cut);
        }
        if (n > current_.bytes.size() - offset_) n = current_.bytes.size() - offset_;
        std::memcpy(buffer, current_.bytes.data() + offset_, n);
        offset_ += n;
        return int(n);
    }

    void Close() override { open_ = false; }

private:
    Answer current_;
    size_t offset_ = 0;
    size_t cut_ = 0;
    bool open_ = false;
};
