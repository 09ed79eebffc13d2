#pragma once
#include <QVariant>

namespace charts {

// The display commands that panels send to every run and results chart by
// name. A chart overrides what it supports; the others raise error 438, as a
// call of a member the chart does not have would.
class IChartCommands {
public:
    virtual ~IChartCommands() = default;

    virtual void ShowThreshold(int kind)
    {
        Unsupported("ShowThreshold");
        (void)kind;
    }
    virtual void SetThreshold(const QVariant& value)
    {
        Unsupported("SetThreshold");
        (void)value;
    }
    virtual void HideThreshold() { Unsupported("HideThreshold"); }
    virtual void SetUseBinomialFixedYAxis(const QVariant& value)
    {
        Unsupported("UseBinomialFixedYAxis");
        (void)value;
    }
    virtual void ShowGridlines() { Unsupported("ShowGridlines"); }
    virtual void HideGridlines() { Unsupported("HideGridlines"); }
    virtual void ShowLegend() { Unsupported("ShowLegend"); }
    virtual void HideLegend() { Unsupported("HideLegend"); }
    virtual void ShowAxisTitles() { Unsupported("ShowAxisTitles"); }
    virtual void HideAxisTitles() { Unsupported("HideAxisTitles"); }
    virtual void ShowMisclassifications(bool show, const QVariant& value)
    {
        Unsupported("ShowMisclassifications");
        (void)show;
        (void)value;
    }
    // which: 0 both, 1 model, 2 target.
    virtual void DrawMisclassifications(const QVariant& value, int which)
    {
        Unsupported("DrawMisclassifications");
        (void)value;
        (void)which;
    }
    virtual void ClearMisclassifications() { Unsupported("ClearMisclassifications"); }

protected:
    // Raises error 438 for the member.
    [[noreturn]] static void Unsupported(const char* member);
};

} // namespace charts
