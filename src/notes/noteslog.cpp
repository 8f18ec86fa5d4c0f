/*
 * Builds the notes logger on first use and shares it.
 */
#include "notes/noteslog.h"

namespace velmora::Log {

const Logger &notes() {
    static const Logger logger("notes");
    return logger;
}

} // namespace velmora::Log
