// One step of a drag on the real main window, offscreen: the mouse moves the day-width track bar or
// the day-offset scroll bar by one position, the control's change event redraws the chart, and the
// pending repaint is carried out. Each step is timed on its own, so the median and the 90th
// percentile are per step. The paint counters say which widgets each step repainted.

#include "app/tform1.h"
#include "settings/registry.h"
#include "widgets/accessibility.h"
#include "widgets/imageview.h"
#include "widgets/scrollbar.h"
#include "widgets/trackbar.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

// A settings key that holds nothing and takes every write: the window starts on its defaults.
class EmptyRegistry : public Registry
{
public:
    bool open(const std::string &) override { return true; }
    QueryResult query(const std::string &, std::uint8_t *, std::uint32_t) override
    {
        return {QueryStatus::NotFound, RegNone, 0};
    }
    bool set(const std::string &, std::uint32_t, const std::uint8_t *, std::uint32_t) override { return true; }
    void close() override {}
};

// Counts the paint events of a window and its children. A paint of the window itself inside the
// chart's rectangle is work done twice: the chart covers it right after.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(TForm1 &form)
        : m_form(form)
    {
        form.installEventFilter(this);
        for (QWidget *child : form.findChildren<QWidget *>())
            child->installEventFilter(this);
    }

    int chart = 0;
    int form = 0;
    int formUnderChart = 0;
    int others = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (watched == m_form.Image1) {
            ++chart;
        } else if (watched == &m_form) {
            ++form;
            if (static_cast<QPaintEvent *>(event)->region().intersects(m_form.Image1->geometry()))
                ++formUnderChart;
        } else {
            ++others;
        }
        return false;
    }

private:
    TForm1 &m_form;
};

struct SliderAccess : QSlider
{
    using QSlider::initStyleOption;
};
struct ScrollBarAccess : QScrollBar
{
    using QScrollBar::initStyleOption;
};

// The centre of the handle (the scroll bar's thumb) when the control stands at value.
QPoint handleCentre(QAbstractSlider *control, int value)
{
    QStyleOptionSlider option;
    QStyle::ComplexControl complex = QStyle::CC_Slider;
    QStyle::SubControl handle = QStyle::SC_SliderHandle;
    if (auto *slider = qobject_cast<QSlider *>(control)) {
        (slider->*&SliderAccess::initStyleOption)(&option);
    } else {
        (static_cast<QScrollBar *>(control)->*&ScrollBarAccess::initStyleOption)(&option);
        complex = QStyle::CC_ScrollBar;
        handle = QStyle::SC_ScrollBarSlider;
    }
    option.sliderPosition = value;
    option.sliderValue = value;
    return control->style()->subControlRect(complex, &option, handle, control).center();
}

void sendMouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Carries out the repaints that are due, as the event loop would next.
void flushRepaints()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

struct StepSummary
{
    double medianMicros = 0;
    double redraws = 0;
    double formPaintsUnderChart = 0;
};
constexpr char RepaintOnly[] = "Image1 repaint only";

// The last (the reported) run of each benchmark, by name.
std::map<std::string, StepSummary> summaries;

void reportSteps(benchmark::State &bench, const char *name, std::vector<double> &micros, const PaintCounter &paints,
                 int redraws)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    const double steps = double(micros.size());
    summaries[name] = {micros[micros.size() / 2], redraws / steps, paints.formUnderChart / steps};
    bench.counters["median_us"] = micros[micros.size() / 2];
    bench.counters["p90_us"] = micros[micros.size() * 9 / 10];
    bench.counters["redraws"] = redraws / steps;
    bench.counters["chart_paints"] = paints.chart / steps;
    bench.counters["form_paints"] = paints.form / steps;
    bench.counters["form_paints_under_chart"] = paints.formUnderChart / steps;
    bench.counters["other_paints"] = paints.others / steps;
}

// Drags the control's handle from one end to the other and back, one position per step.
void dragSteps(benchmark::State &bench, const char *name, TForm1 &form, QAbstractSlider *control)
{
    std::vector<int> sweep;
    for (int v = control->minimum(); v <= control->maximum(); ++v)
        sweep.push_back(v);
    for (int v = control->maximum() - 1; v > control->minimum(); --v)
        sweep.push_back(v);
    std::vector<QPoint> centres;
    for (int v : sweep)
        centres.push_back(handleCentre(control, v));

    control->setValue(sweep.front());
    flushRepaints();
    sendMouse(control, QEvent::MouseButtonPress, centres.front(), Qt::LeftButton, Qt::LeftButton);
    flushRepaints();
    if (!control->isSliderDown()) {
        bench.SkipWithError("the press did not catch the handle");
        return;
    }

    PaintCounter paints(form);
    int redraws = 0;
    const QMetaObject::Connection counting = QObject::connect(&form, &TForm1::redrawn, [&redraws] { ++redraws; });
    std::vector<double> micros;
    std::size_t next = 1;
    for (auto _ : bench) {
        const auto start = std::chrono::steady_clock::now();
        sendMouse(control, QEvent::MouseMove, centres[next], Qt::NoButton, Qt::LeftButton);
        flushRepaints();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (control->value() != sweep[next]) {
            bench.SkipWithError("the drag did not reach the next position");
            break;
        }
        next = (next + 1) % sweep.size();
    }
    QObject::disconnect(counting);
    sendMouse(control, QEvent::MouseButtonRelease, centres[(next + sweep.size() - 1) % sweep.size()], Qt::LeftButton,
              Qt::NoButton);
    flushRepaints();
    reportSteps(bench, name, micros, paints, redraws);
}

// The floor of a step: only the chart's repaint, with nothing redrawn.
void repaintOnly(benchmark::State &bench, const char *name, TForm1 &form)
{
    PaintCounter paints(form);
    std::vector<double> micros;
    for (auto _ : bench) {
        const auto start = std::chrono::steady_clock::now();
        form.Image1->update();
        flushRepaints();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    reportSteps(bench, name, micros, paints, 0);
}

} // namespace
} // namespace kelvara

int main(int argc, char *argv[])
{
    using namespace kelvara;

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArguments = 1;
    QApplication app(qtArguments, argv);
    installAccessibility(); // as the program starts

    TForm1 form(std::make_unique<EmptyRegistry>());
    form.show();
    QElapsedTimer shown;
    shown.start();
    while (!form.windowHandle()->isExposed() && shown.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();

    for (auto [name, control] : {std::pair<const char *, QAbstractSlider *>{"TrackBar2 drag step", form.TrackBar2},
                                 {"ScrollBar1 drag step", form.ScrollBar1}}) {
        benchmark::RegisterBenchmark(name, [name, control, &form](benchmark::State &bench) {
            dragSteps(bench, name, form, control);
        })->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark(RepaintOnly, [&form](benchmark::State &bench) {
        repaintOnly(bench, RepaintOnly, form);
    })->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    constexpr double TargetMicros = 1000;
    const auto floor = summaries.find(RepaintOnly);
    std::printf("\nOne drag step: change event, redraw and repaint, median per step\n");
    for (const auto &[name, step] : summaries) {
        if (floor != summaries.end() && name == floor->first)
            continue;
        std::printf("  %-22s %7.0f us  %5.1f x the chart's bare repaint  %.2f redraws, %.2f window paints under "
                    "the chart per step  target < %.0f us: %s\n",
                    name.c_str(), step.medianMicros,
                    floor != summaries.end() ? step.medianMicros / floor->second.medianMicros : 0.0, step.redraws,
                    step.formPaintsUnderChart, TargetMicros, step.medianMicros < TargetMicros ? "met" : "NOT met");
    }
    return 0;
}
