/*
 * Plays the shown curves as tones and speaks texts about the chart. A play fills a queue; for the
 * curve at its front the name is said, the pause timer runs, and then the curve leaves the queue
 * and its tones go to the output. The output's completion comes back as a queued call that moves
 * on to the next curve. A generation number, raised at each start and stop, tells completions of
 * an earlier play from those of the current one. The summary is built afresh from the chart state
 * whenever a level is asked for.
 */
#include "app/chartsound.h"

#include "chart/chartsummary.h"
#include "chart/readout.h"
#include "chart/tonesynth.h"
#include "widgets/accessibleevents.h"

#include <QAccessible>
#include <QDate>
#include <QLocale>
#include <QWidget>

#include <algorithm>

namespace kelvara {

namespace {

// Says text whatever has the focus in the window. Where announce() has to put the text in the
// focused control's description (before Qt 6.8), the control's own comes back unheard.
void speak(QWidget *window, const QString &text)
{
    if (!QAccessible::isActive())
        return;
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    const QString own = target->accessibleDescription();
    announce(target, text);
    if (target->accessibleDescription() != own) {
        const HeldAccessibleEvents held(target, QAccessible::DescriptionChanged);
        target->setAccessibleDescription(own);
    }
}

// Indexed by cycle number, 0 to 2, in the order of the summary's cycles.
const char *const CycleNames[] = {"physical", "emotional", "intellectual"};

} // namespace

ChartSound::ChartSound(const ChartState &state, QWidget *window)
    : QObject(window)
    , m_state(state)
    , m_window(window)
    , m_output(SampleRate)
{
    m_namePause.setSingleShot(true);
    m_namePause.setInterval(NamePauseMilliseconds);
    connect(&m_namePause, &QTimer::timeout, this, [this] {
        if (m_queue.empty())
            return;
        // Copied out first, as the erase would leave a reference into the queue dangling.
        const Curve curve = m_queue.front();
        m_queue.erase(m_queue.begin());
        const std::vector<Tone> tones = audioGraph(m_state, curve, m_speed);
        // A curve without tones has had its name said but emits no curveStarted(); the play goes
        // on, or ends if it was the last.
        if (tones.empty()) {
            playNextCurve();
            return;
        }
        const quint64 generation = m_generation;
        emit curveStarted(curve);
        m_output.play(synthesize(tones), [this, generation](SoundOutput::Result result) {
            // Queued, so that curveFinished() runs from this object's event loop and not inside
            // the output's callback.
            QMetaObject::invokeMethod(
                this, [this, result, generation] { curveFinished(result, generation); }, Qt::QueuedConnection);
        });
    });
}

ChartSound::~ChartSound() = default;

QString ChartSound::curveName(Curve curve)
{
    switch (curve) {
    case Curve::Physical:
        return QStringLiteral("Physical");
    case Curve::Emotional:
        return QStringLiteral("Emotional");
    case Curve::Intellectual:
        return QStringLiteral("Intellectual");
    case Curve::Summary:
        break;
    }
    return QStringLiteral("Sum");
}

QString ChartSound::choiceName(Choice choice)
{
    if (choice == Choice::All)
        return QStringLiteral("Play all curves");
    // All takes 0, so each single choice is one ahead of its Curve: Emotional is 2 and gives
    // Curve(1). Both enumerations must keep the same order.
    return QStringLiteral("Play %1 alone").arg(curveName(Curve(int(choice) - 1)).toLower());
}

void ChartSound::say(const QString &text)
{
    emit said(text);
    speak(m_window, text);
}

void ChartSound::setPlaying(bool playing)
{
    // Listeners hear only real changes, so a play gives one signal at its start and one at its
    // end.
    if (m_playing == playing)
        return;
    m_playing = playing;
    emit playingChanged(playing);
}

void ChartSound::togglePlay()
{
    if (m_playing) {
        stop();
        return;
    }
    ++m_generation;
    m_queue.clear();
    if (m_choice == Choice::All)
        m_queue = {Curve::Physical, Curve::Emotional, Curve::Intellectual, Curve::Summary};
    else
        m_queue = {Curve(int(m_choice) - 1)};
    setPlaying(true);
    playNextCurve();
}

void ChartSound::playNextCurve()
{
    if (m_queue.empty()) {
        setPlaying(false);
        return;
    }
    // The curve stays at the front during the pause; the timer's handler takes it off.
    say(curveName(m_queue.front()));
    m_namePause.start();
}

void ChartSound::curveFinished(SoundOutput::Result result, quint64 generation)
{
    // Playing, stopping and playing again takes the generation from 0 to 1, 2 and 3. A late
    // completion carrying 1 would pass the test of m_playing alone and cut the new play's name
    // pause short.
    if (generation != m_generation || !m_playing)
        return;
    // Without a device the remaining curves are dropped. The message is said once in this object's
    // lifetime; other results go on to the next curve.
    if (result == SoundOutput::Result::NoDevice) {
        m_queue.clear();
        setPlaying(false);
        if (!m_saidNoDevice) {
            m_saidNoDevice = true;
            say(QStringLiteral("No sound device: the chart cannot be played"));
        }
        return;
    }
    playNextCurve();
}

void ChartSound::stop()
{
    if (!m_playing)
        return;
    // Makes a completion already queued, or one still to come from the output, count as stale.
    ++m_generation;
    m_queue.clear();
    m_namePause.stop();
    m_output.stop();
    setPlaying(false);
}

void ChartSound::chooseNext()
{
    // Wraps over the five choices: Summary is 4, and (4 + 1) % 5 is 0, All. A play under way keeps
    // its queue.
    m_choice = Choice((int(m_choice) + 1) % 5);
    say(choiceName(m_choice));
}

void ChartSound::faster()
{
    // Stops at the table's last entry and then says the same duration again. A running play takes
    // the new speed at its next curve, whose tones are built after the name pause.
    m_speed = std::min(m_speed + 1, int(std::size(CurveSeconds)) - 1);
    say(QStringLiteral("%1 seconds a curve").arg(QLocale().toString(CurveSeconds[m_speed])));
}

void ChartSound::slower()
{
    m_speed = std::max(m_speed - 1, 0);
    say(QStringLiteral("%1 seconds a curve").arg(QLocale().toString(CurveSeconds[m_speed])));
}

void ChartSound::chartChanged()
{
    m_level = 0;
}

QString ChartSound::longDate(std::int64_t day) const
{
    // The day is an offset from the current date, so 0 is the current date itself.
    const CivilDate date = civilDate(DayNumber(m_state.CurrentStamp.Date + day));
    return QLocale().toString(QDate(date.year, date.month, date.day), QLocale::LongFormat);
}

QStringList ChartSound::summaryLevels() const
{
    const ChartSummary summary = chartSummary(m_state);
    const ShownDays &days = summary.days;
    QStringList levels;
    // Both end days count: -15 to 15 makes 31 days.
    levels << QStringLiteral("Chart of %1 days, %2 to %3, centre %4, %5 pixels a day")
                  .arg(days.last - days.first + 1)
                  .arg(longDate(days.first), longDate(days.last), longDate(days.centre))
                  .arg(summary.dayWidth);

    const std::int64_t fromStart = std::int64_t(dayDifference(m_state)) + days.centre;
    const std::vector<std::string> readings = cycleReadings(m_state, fromStart);
    QStringList centre;
    for (int c = 0; c < 3; ++c) {
        const CycleSummary &cycle = summary.cycles[c];
        QString text = QString::fromStdString(readings[std::size_t(c)]);
        // A cycle that is not known keeps its bare reading. Otherwise, with the centre at 3 and
        // the next critical day at 8, the text ends "in 5 days".
        if (cycle.known) {
            if (!cycle.nextCritical)
                text += QStringLiteral(", no critical day");
            else if (*cycle.nextCritical == days.centre)
                text += QStringLiteral(", critical on the centre day");
            else
                text += QStringLiteral(", next critical day %1, in %2 days")
                            .arg(longDate(*cycle.nextCritical))
                            .arg(*cycle.nextCritical - days.centre);
        }
        centre << text;
    }
    centre << QString::fromStdString(readings[3]);
    levels << QStringLiteral("Centre day %1: %2").arg(longDate(days.centre), centre.join(QStringLiteral("; ")));

    QStringList turns;
    for (int c = 0; c < 3; ++c) {
        const CycleSummary &cycle = summary.cycles[c];
        // Left out here, though the centre day's level still gives its reading.
        if (!cycle.known)
            continue;
        const auto turn = [this](const char *what, const std::optional<std::int64_t> &day) {
            return day ? QStringLiteral("%1 %2").arg(QLatin1String(what), longDate(*day))
                       : QStringLiteral("no %1 shown").arg(QLatin1String(what));
        };
        turns << QStringLiteral("%1 %2, %3")
                     .arg(QLatin1String(CycleNames[c]), turn("peak", cycle.nextPeak), turn("trough", cycle.nextTrough));
    }
    levels << QStringLiteral("From the centre day on: %1").arg(turns.join(QStringLiteral("; ")));

    QStringList shared;
    for (const SharedCritical &day : summary.shared) {
        QStringList names;
        for (int c = 0; c < 3; ++c)
            if (day.cycles[c])
                names << QLatin1String(CycleNames[c]);
        // Taken off for the "and": three names read "physical, emotional and intellectual". At
        // least one cycle must be marked, since takeLast() needs a list that is not empty.
        const QString last = names.takeLast();
        shared << QStringLiteral("%1, %2 and %3").arg(longDate(day.day), names.join(QStringLiteral(", ")), last);
    }
    levels << (shared.isEmpty() ? QStringLiteral("No critical day shown is shared by two cycles")
                                : QStringLiteral("Critical days shared: %1").arg(shared.join(QStringLiteral("; "))));
    return levels;
}

void ChartSound::sayNextLevel()
{
    const QStringList levels = summaryLevels();
    say(levels[m_level % levels.size()]);
    m_level = (m_level + 1) % int(levels.size());
}

} // namespace kelvara
