#pragma once

#include "platform/microphoneaccess.h"

namespace velmora {

// Holds each request until the test answers it.
class FakeMicrophoneAccess : public MicrophoneAccess {
public:
    Status status() override { return current; }
    void request(std::function<void(bool)> done) override {
        ++requests;
        pending.push_back(std::move(done));
    }
    // Sets the status the answer leads to and answers every waiting request.
    void answer(bool granted) {
        current = granted ? Status::Authorized : Status::Denied;
        auto waiting = std::move(pending);
        pending.clear();
        for (auto &done : waiting)
            done(granted);
    }

    Status current = Status::NotDetermined;
    int requests = 0;
    std::vector<std::function<void(bool)>> pending;
};

} // namespace velmora
