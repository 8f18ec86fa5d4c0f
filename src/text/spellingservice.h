#pragma once

#include "core/serialexecutor.h"
#include "text/spellchecker.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace velmora {

// Spelling lookups for the main thread. Loading a dictionary and looking words up block, so
// the checker lives on a thread of its own and answers one lookup at a time; each call resumes
// its caller on the thread that awaited it.
class SpellingService : public QObject {
    Q_OBJECT
public:
    explicit SpellingService(std::unique_ptr<SpellChecker> checker, QObject *parent = nullptr);
    // Waits for the lookup in hand; lookups still queued end with CancelledError.
    ~SpellingService() override;

    // The languages with a dictionary ("en_US", "en_GB"), sorted.
    QCoro::Task<QStringList> languages();
    // Whether the word is spelled correctly in the language; none without its dictionary.
    QCoro::Task<std::optional<bool>> isSpelledCorrectly(QString word, QString language);

private:
    std::unique_ptr<SpellChecker> m_checker;
    // Declared after the checker so that its thread has stopped before the checker goes.
    SerialExecutor m_executor;
};

} // namespace velmora
