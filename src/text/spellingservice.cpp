/*
 * Passes each request to the checker as a lambda run by m_executor, and hands back the resulting
 * task.
 */
#include "text/spellingservice.h"

namespace velmora {

SpellingService::SpellingService(std::unique_ptr<SpellChecker> checker, QObject *parent)
    : QObject(parent), m_checker(std::move(checker)), m_executor(QStringLiteral("spelling")) {}

SpellingService::~SpellingService() = default;

QCoro::Task<QStringList> SpellingService::languages() {
    return m_executor.run([checker = m_checker.get()] { return checker->languages(); });
}

QCoro::Task<std::optional<bool>> SpellingService::isSpelledCorrectly(QString word, QString language) {
    // The strings move into the lambda, since it can run after this function has returned.
    return m_executor.run([checker = m_checker.get(), word = std::move(word), language = std::move(language)] {
        return checker->isSpelledCorrectly(word, language);
    });
}

} // namespace velmora
