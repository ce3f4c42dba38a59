/*
 * Gathers the outcome of each send of one message and reports it through SenderReports. With a
 * single recipient each outcome goes straight to the status bar, with its own balloon. With
 * several, each outcome but the last shows as a passing status line, and the last brings up the
 * whole summary. Truncate lowers the expected count when fewer sends started, and shows the
 * summary at once if every started send has already reported.
 */
#include "app/messaging/send_outcomes.h"

#include "app/core/mod_localisation.h"
#include "app/core/text_ids.h"
#include "app/messaging/sender_reports.h"

namespace vellumo {

namespace {
constexpr std::int16_t kSuccessColour = 0;
constexpr std::int16_t kFailureColour = 192;
constexpr int kIconWarning = 2;
} // namespace

SendOutcomes::SendOutcomes(SenderReports& reports, const modLocalisation& texts, int total)
    : reports_(reports), texts_(texts), total_(total) {}

// The StationsReceived text with %1 as the delivered count and %2 as the total, then each failure
// after " ; ". For example, 2 of 3 with one failure "B" gives the text for 2 and 3 followed by " ;
// B".
QString SendOutcomes::Summary(const modLocalisation& texts, int delivered, int total, const QStringList& failures) {
    QString line = texts.GetString(txt::StationsReceived)
                       .replace(QStringLiteral("%1"), QString::number(delivered))
                       .replace(QStringLiteral("%2"), QString::number(total));
    for (const QString& failure : failures)
        line += QStringLiteral(" ; ") + failure;
    return line;
}

void SendOutcomes::Add(const Outcome& outcome) {
    ++done_;
    if (outcome.delivered) {
        ++delivered_;
        showBalloon_ = showBalloon_ || outcome.lineBalloon;
    } else {
        failures_ << outcome.line;
    }
    const std::int16_t colour = outcome.delivered ? kSuccessColour : kFailureColour;
    // With one recipient or none there is no summary: the outcome's own line, balloon flag and
    // balloon text are shown as they come.
    if (total_ <= 1) {
        reports_.StatusBar1_SimpleText(outcome.line, colour, outcome.lineBalloon);
        if (!outcome.balloonText.isEmpty())
            reports_.ShowSystrayMessage(outcome.balloonText, outcome.balloonTitle, outcome.balloonIcon);
        return;
    }
    // Until the last outcome, only its line shows, never its balloon; the balloon flag is kept for
    // the summary.
    if (done_ < total_) {
        reports_.StatusBar1_SimpleText(outcome.line, colour, false);
        return;
    }
    showWhole();
}

void SendOutcomes::Truncate(int started) {
    if (started >= total_)
        return;
    total_ = started;
    // When the cut count is already reached, no further Add will come to show the summary, so it
    // is shown here; a cut to one or fewer shows none.
    if (total_ > 1 && done_ == total_)
        showWhole();
}

void SendOutcomes::showWhole() {
    const QString summary = Summary(texts_, delivered_, total_, failures_);
    if (failures_.isEmpty()) {
        reports_.StatusBar1_SimpleText(summary, kSuccessColour, showBalloon_);
        return;
    }
    reports_.StatusBar1_SimpleText(summary, kFailureColour, false);
    // The balloon repeats the count without the " ; " failures, then lists each failure on its own
    // line.
    QString balloon = Summary(texts_, delivered_, total_, {});
    for (const QString& failure : failures_)
        balloon += QStringLiteral("\r\n") + failure;
    reports_.ShowSystrayMessage(balloon, texts_.GetString(txt::ErrorTitle), kIconWarning);
}

} // namespace vellumo
