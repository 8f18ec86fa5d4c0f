#pragma once

#include "text/textrange.h"

#include <QString>
#include <QUuid>

namespace velmora {

// One proposed change of the checked text. Positions are UTF-16 offsets into the text as it is
// now: the range moves when the text changes before it, the rest never changes.
struct ProofreadSuggestion {
    QUuid id;
    TextRange range;     // empty: an insertion before the unit at its start
    QString original;    // empty for an insertion
    QString replacement; // empty for a deletion

    bool operator==(const ProofreadSuggestion &) const = default;
};

} // namespace velmora
