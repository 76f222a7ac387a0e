/*
 * Default output that hands the recap rendering to TfrmPreview::Preview unchanged.
 */
#include "takings/takings_output.h"

#include "report/preview.h"

void TakingsOutput::preview(const std::function<ReportDocument()> &generate, IniFile &ini, QWidget *parent)
{
    TfrmPreview::Preview(generate, ini, parent);
}
