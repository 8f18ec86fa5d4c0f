#pragma once

#include "ui/languagemenu.h"

namespace velmora {

class SummarizeSession;

// The summary pane's choice of the summary's language: "Same as text", then English and
// Japanese, named as written in every interface language. It sets the session's language for the
// next run.
class SummaryLanguageMenu : public LanguageMenu {
    Q_OBJECT
public:
    explicit SummaryLanguageMenu(SummarizeSession &session, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    SummarizeSession &m_session;
};

} // namespace velmora
