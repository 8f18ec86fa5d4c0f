#pragma once

#include "ui/optionpills.h"

namespace velmora {

class SummarizeSession;

// The style pills of the summary pane: Key points, Short. Choosing the other pill sets the
// session's style for the next run; a running summary keeps its own.
class SummaryStylePills : public OptionPills {
    Q_OBJECT
public:
    explicit SummaryStylePills(SummarizeSession &session, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    SummarizeSession &m_session;
};

} // namespace velmora
