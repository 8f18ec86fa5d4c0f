#pragma once

#include "llm/llmruntime.h"
#include "workspace/feature.h"

#include <QPointer>

#include <vector>

namespace velmora {

// The features and the runtime the application's lifetime reaches when the system sleeps or
// locks and when the program quits. Weak: a slot whose service is gone is skipped. Main thread
// only.
class LifetimeRegistry {
public:
    // Adds a feature in its place; one that joins when the window shows waits until then.
    void add(Feature &feature) {
        m_slots.push_back({&feature, feature.lifetimeJoin() == Feature::LifetimeJoin::AtStart});
    }
    // The main window has shown for the first time: the waiting features join.
    void windowShown() {
        for (Slot &slot : m_slots)
            slot.joined = true;
    }
    // The features that take part now, in the order they were added.
    std::vector<QPointer<Feature>> features() const {
        std::vector<QPointer<Feature>> joined;
        for (const Slot &slot : m_slots) {
            if (slot.joined && slot.feature)
                joined.push_back(slot.feature);
        }
        return joined;
    }

    QPointer<LLMRuntime> llm;

private:
    struct Slot {
        QPointer<Feature> feature;
        bool joined = false;
    };
    std::vector<Slot> m_slots;
};

} // namespace velmora
