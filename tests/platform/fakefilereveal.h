/*
 * Reveals nothing: it records each path asked for, in order, and reports success.
 */
#pragma once

#include "platform/filereveal.h"

namespace velmora {

class FakeFileReveal : public FileReveal {
public:
    bool reveal(const QString &path) override {
        revealed.append(path);
        return true;
    }
    QStringList revealed;
};

} // namespace velmora
