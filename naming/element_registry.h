#pragma once
// The element registry the naming widgets read: element id -> label and colour.
// It starts with the eleven built-in elements; custom fields and iterators add,
// relabel and remove their entries at run time. Owned by the main window and
// handed to every widget that shows an element's label or colour; those widgets
// refresh on `changed`.
#include "naming/element_defs.h"

#include <QObject>
#include <QString>

#include <string>
#include <vector>

namespace mql {

class ElementRegistry : public QObject {
    Q_OBJECT
public:
    // Holds the built-in elements.
    explicit ElementRegistry(QObject* parent = nullptr);

    const ElementDefs& defs() const { return defs_; }
    // Every element id in order: the built-ins, then custom fields and iterators as added.
    std::vector<std::string> ids() const;
    bool known(const std::string& element_id) const { return defs_.contains(element_id); }
    // Chip label: the registry label, or the id itself when it is not registered.
    QString label(const std::string& element_id) const;
    // "#rrggbb": the registry colour, or the fallback colour #444444.
    QString colour(const std::string& element_id) const;
    // "rgba(r,g,b,alpha)" of the element's colour.
    QString rgba(const std::string& element_id, double alpha) const;

    // Adds an entry at the end; false (and no change) when the id is registered already.
    bool add(const std::string& element_id, const std::string& label, const std::string& colour);
    // New label of a registered element; false when the id is not registered.
    bool relabel(const std::string& element_id, const std::string& label);
    // Removes an entry; false when the id is not registered.
    bool remove(const std::string& element_id);
    // Back to the eleven built-in elements.
    void reset();

    // Changes made between begin_batch() and the matching end_batch() signal one
    // `changed` at the end (none when nothing changed); batches nest.
    void begin_batch();
    void end_batch();
    // A batch for the lifetime of the object.
    class Batch {
    public:
        explicit Batch(ElementRegistry& registry) : registry_(registry) { registry_.begin_batch(); }
        ~Batch() { registry_.end_batch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        ElementRegistry& registry_;
    };

signals:
    // Any entry was added, relabelled or removed.
    void changed();

private:
    void notify();

    ElementDefs defs_;
    int batch_depth_ = 0;
    bool batch_changed_ = false;
};

} // namespace mql
