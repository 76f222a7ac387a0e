#pragma once
// Where a recap printout goes: the preview window, from which the vendor
// prints or saves a PDF. Tests give the recap window their own output, which
// keeps the rendered document instead of showing it.

#include "report/report_page.h"

#include <functional>

class IniFile;
class QWidget;

class TakingsOutput {
public:
    virtual ~TakingsOutput() = default;

    // Shows what `generate` renders in TfrmPreview (the window opens at once,
    // the pages follow) and returns once the window is closed. What
    // `generate` throws goes to the caller, the window closed.
    virtual void preview(const std::function<ReportDocument()> &generate, IniFile &ini, QWidget *parent);
};
