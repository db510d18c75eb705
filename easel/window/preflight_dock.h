#pragma once

// The window's preflight list: after a job commits a label, the same warnings and notes batch
// mode says (preflight.h), one a line, warnings first and marked as such. It docks below the
// canvas and the user closes it when done; the next job's label fills it again.

#include <QDockWidget>
#include <QStringList>

#include <vector>

#include "preflight.h"

class QListWidget;

namespace easel {

class PreflightDock : public QDockWidget {
    Q_OBJECT
public:
    explicit PreflightDock(QWidget* parent = nullptr);

    // Fills the list with `findings` (a line saying so when there are none) and shows it.
    void showFindings(const std::vector<PreflightFinding>& findings);
    // What the list shows, one entry a line, as the user reads them.
    QStringList lines() const;

private:
    QListWidget* list_ = nullptr;
};

}  // namespace easel
