#pragma once

namespace velmora {

class TextGenerator;

// A hold on the writing model that is either taken or not: taking it twice holds once, and
// whatever is still held is released when the owner goes.
class ModelHold {
public:
    // No model: the hold keeps its state and asks nothing of anyone.
    explicit ModelHold(TextGenerator *model = nullptr) : m_model(model) {}
    ~ModelHold();
    ModelHold(const ModelHold &) = delete;
    ModelHold &operator=(const ModelHold &) = delete;

    void set(bool held);
    void take() { set(true); }
    void release() { set(false); }
    bool isHeld() const { return m_held; }

private:
    TextGenerator *m_model;
    bool m_held = false;
};

} // namespace velmora
