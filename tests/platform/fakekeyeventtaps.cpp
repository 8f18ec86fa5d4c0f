/*
 * Replaces system key taps with a table that holds one live handler per kind. create() enters the
 * handler and returns a tap whose destructor takes it out again. send() looks the handler up and
 * calls it directly; tapFn() and pressEscape() send their event pairs through it.
 */
#include "platform/fakekeyeventtaps.h"

#include "platform/keychord.h"
#include "platform/virtualkeys.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace velmora {

// Owned by the factory and by each tap's callback, so a tap may outlive the factory.
struct FakeKeyEventTaps::Shared {
    std::mutex mutex;
    std::map<Kind, KeyTapHandler *> live;
    std::map<Kind, int> created;
};

namespace {
class FakeTap : public KeyEventTap {
public:
    explicit FakeTap(std::function<void()> end) : m_end(std::move(end)) {}
    ~FakeTap() override { m_end(); }

private:
    std::function<void()> m_end;
};
} // namespace

FakeKeyEventTaps::FakeKeyEventTaps() : m_shared(std::make_shared<Shared>()) {}
FakeKeyEventTaps::~FakeKeyEventTaps() = default;

std::unique_ptr<KeyEventTap> FakeKeyEventTaps::create(Kind kind, KeyTapHandler &handler) {
    // A refused kind returns before anything is recorded, so created() does not count it.
    if (std::find(refused.begin(), refused.end(), kind) != refused.end())
        return nullptr;
    std::shared_ptr<Shared> shared = m_shared;
    {
        std::lock_guard lock(shared->mutex);
        shared->live[kind] = &handler;
        ++shared->created[kind];
    }
    KeyTapHandler *mine = &handler;
    return std::make_unique<FakeTap>([shared, kind, mine] {
        std::lock_guard lock(shared->mutex);
        auto it = shared->live.find(kind);
        // A later create() of the same kind overwrites the entry, and an older tap that ends must
        // not remove the newer handler.
        if (it != shared->live.end() && it->second == mine)
            shared->live.erase(it);
    });
}

bool FakeKeyEventTaps::isRunning(Kind kind) const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->live.count(kind) != 0;
}

int FakeKeyEventTaps::created(Kind kind) const {
    std::lock_guard lock(m_shared->mutex);
    auto it = m_shared->created.find(kind);
    return it == m_shared->created.end() ? 0 : it->second;
}

std::optional<bool> FakeKeyEventTaps::send(Kind kind, const KeyTapEvent &event) {
    KeyTapHandler *handler = nullptr;
    {
        std::lock_guard lock(m_shared->mutex);
        auto it = m_shared->live.find(kind);
        if (it == m_shared->live.end())
            return std::nullopt;
        handler = it->second;
    }
    // Called with the mutex released, so the handler may create or end taps without locking it
    // twice.
    return handler->handleKeyTapEvent(event);
}

void FakeKeyEventTaps::tapFn() {
    KeyTapEvent event;
    event.type = KeyTapEvent::Type::FlagsChanged;
    event.keyCode = VirtualKeys::kFunction;
    event.flags = KeyChord::kFunctionFlag;
    send(Kind::Modifiers, event);
    event.flags = 0;
    send(Kind::Modifiers, event);
}

std::optional<bool> FakeKeyEventTaps::pressEscape() {
    KeyTapEvent event;
    event.type = KeyTapEvent::Type::KeyDown;
    event.keyCode = VirtualKeys::kEscape;
    // Only the answer to the key down is kept.
    const std::optional<bool> swallowed = send(Kind::Escape, event);
    event.type = KeyTapEvent::Type::KeyUp;
    send(Kind::Escape, event);
    return swallowed;
}

} // namespace velmora
