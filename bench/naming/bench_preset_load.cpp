// Loading a naming preset of many fields (half custom fields, half iterators, all
// of them active) into the naming form of a shown window: the fields, their chips,
// the registry entries, and the rows in view, until the field list is painted; then
// until every row out of view is built too, which happens while the window is idle. Beside it, in the same
// run, the same number of fields added one by one as the "+" buttons add them,
// each a change of its own. Run offscreen:
//   QT_QPA_PLATFORM=offscreen ./bench_preset_load [fields] [runs]
#include "bench/median.h"
#include "naming/element_registry.h"
#include "naming/presets.h"
#include "naming/ui/fields_section.h"
#include "naming/ui/naming_form.h"
#include "naming/ui/preset_row.h"
#include "ui/look.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using mql::bench::median;

mql::PresetRecord record_of(int fields)
{
    mql::PresetRecord r;
    r.active = mql::BUILTIN_ELEMENT_IDS;
    for (int i = 0; i < fields; ++i) {
        if (i % 2 == 0) {
            const std::string id = "custom_" + std::to_string(i + 1);
            r.custom.insert_or_assign(id, mql::CustomFieldEntry{"Field " + std::to_string(i + 1), "#336699", "X"});
            r.active.push_back(id);
        } else {
            const std::string id = "iter_" + std::to_string(i + 1);
            mql::IteratorFieldEntry e;
            e.name = "Count " + std::to_string(i + 1);
            e.color = "#993366";
            r.iterators.insert_or_assign(id, e);
            r.active.push_back(id);
        }
    }
    return r;
}

struct Host {
    mql::ElementRegistry registry;
    QWidget window;
    mql::NamingForm* form;
    Host()
    {
        auto* layout = new QVBoxLayout(&window);
        form = new mql::NamingForm(registry, &window, &window);
        layout->addWidget(form);
        form->finish_setup();
        window.resize(590, 900);
        window.show();
        QApplication::processEvents();
    }
    // The form's fields section, driven as its "+" buttons drive it.
    mql::FieldsSection* fields() const
    {
        return form->findChild<mql::FieldsSection*>(QStringLiteral("fields_section"));
    }
};

double ms_since(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// Notes when a widget has been painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
    ~PaintWatch() override { widget_->removeEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Paint) painted = true;
        return false;
    }

private:
    QWidget* widget_;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data_home;
    qputenv("XDG_DATA_HOME", data_home.path().toUtf8());
    QApplication app(argc, argv);
    mql::apply_look(app);
    const int fields = argc > 1 ? std::atoi(argv[1]) : 300;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // "preset": the preset load alone (for a profiler).
    const bool preset_only = argc > 3 && std::string(argv[3]) == "preset";
    const mql::PresetRecord record = record_of(fields);

    std::vector<double> preset_ms;
    std::vector<double> all_rows_ms;
    std::vector<double> one_by_one_ms;
    for (int r = 0; r < runs; ++r) {
        {
            Host host;
            // Shown: the field list has been painted with the preset's rows in view.
            PaintWatch watch(host.fields()->findChild<QScrollArea*>(QStringLiteral("field_list")));
            QElapsedTimer timer;
            timer.start();
            host.form->apply_preset(record);
            while (!watch.painted) QApplication::processEvents();
            preset_ms.push_back(ms_since(timer));
            const int built = host.fields()->field_count() - host.fields()->rows_waiting();
            // The rows out of view are built while the window is idle.
            while (host.fields()->rows_waiting() > 0) QApplication::processEvents();
            all_rows_ms.push_back(ms_since(timer));
            std::printf("run %d: preset of %d fields shown in %.1f ms with %d rows in view built, "
                        "every row built after %.1f ms\n",
                        r + 1, host.fields()->field_count(), preset_ms.back(), built, all_rows_ms.back());
        }
        if (!preset_only) {
            Host host;
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < fields; ++i) {
                if (i % 2 == 0)
                    host.fields()->add_custom_field();
                else
                    host.fields()->add_iterator_field();
            }
            QApplication::processEvents();
            one_by_one_ms.push_back(ms_since(timer));
            std::printf("run %d: %d fields added one by one in %.1f ms\n", r + 1, fields, one_by_one_ms.back());
        }
        std::fflush(stdout);
    }
    std::printf("RESULT preset of %d fields: shown in median %.1f ms (best %.1f ms), every row built after "
                "median %.1f ms; one by one: median %.1f ms\n",
                fields, median(preset_ms), *std::min_element(preset_ms.begin(), preset_ms.end()),
                median(all_rows_ms), one_by_one_ms.empty() ? 0.0 : median(one_by_one_ms));
    return 0;
}
