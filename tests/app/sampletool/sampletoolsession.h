#pragma once

#include "tools/texttool/texttoolsession.h"

#include <QJsonObject>

namespace velmora::test {

// The sample tool's page kept between launches: the text, the result, its task and whether it
// was cut short.
struct SampleToolDraft {
    QString text;
    QString result;
    std::optional<QUuid> taskId;
    bool resultCut = false;

    QJsonObject toJson() const;
    static SampleToolDraft fromJson(const QJsonObject &object);
};

// The sample tool's session: asks the writing model to check its text and keeps its draft.
class SampleToolSession : public TextToolSession {
    Q_OBJECT
public:
    explicit SampleToolSession(Dependencies dependencies, QObject *parent = nullptr);

protected:
    TextToolRun makeRun() override;
};

} // namespace velmora::test
