// A folding row as a user meets it: every control it shows is where a click
// lands, also beside a group whose controls are all hidden.
#include "library/foundation/FoldingRow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <ostream>

namespace {

struct HiddenGroupCase {
    const char* Name;
    bool HideGroupsWidgets;
    int Width;
};

void PrintTo(const HiddenGroupCase& c, std::ostream* out) { *out << c.Name; }

class FoldingRowClicks : public testing::TestWithParam<HiddenGroupCase> {};

TEST_P(FoldingRowClicks, EveryShownControlTakesTheClicksOnIt)
{
    const HiddenGroupCase& c = GetParam();
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* first = new QRadioButton(QStringLiteral("Training"), &dialog);
    auto* second = new QCheckBox(QStringLiteral("Embed Models"), &dialog);
    auto* below = new QLabel(QStringLiteral("A note under the row"), &dialog);
    auto* caption = new QLabel(QStringLiteral("Model Output:"), &dialog);
    auto* list = new QComboBox(&dialog);
    list->addItem(QStringLiteral("Raw"));
    auto* row = new foundation::FoldingRow;
    row->addWidget(first);
    // The group is made after the controls beside it, so it stands above
    // them: whatever room it keeps covers them.
    row->addWidget(foundation::FoldingRow::Group({caption, list}));
    row->addWidget(second);
    layout->addLayout(row);
    layout->addWidget(below);
    if (c.HideGroupsWidgets) {
        caption->hide();
        list->hide();
    }
    dialog.resize(c.Width, 200);
    dialog.show();
    QApplication::processEvents();

    std::vector<QWidget*> shown{first, second, below};
    if (!c.HideGroupsWidgets)
        shown.insert(shown.end(), {caption, list});
    for (QWidget* control : shown) {
        const QPoint centre = control->mapToGlobal(control->rect().center());
        const QWidget* hit = QApplication::widgetAt(centre);
        // A click on a combo box may land on a part of it.
        while (hit && hit != control && control->isAncestorOf(hit) && hit->parentWidget() != control)
            hit = hit->parentWidget();
        EXPECT_TRUE(hit == control || (hit && control->isAncestorOf(hit)))
            << control->metaObject()->className() << " at (" << centre.x() << ", " << centre.y() << ") is covered by "
            << (hit ? hit->metaObject()->className() : "nothing") << " "
            << (hit ? QStringLiteral("%1x%2").arg(hit->width()).arg(hit->height()).toStdString() : std::string());
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, FoldingRowClicks,
                         testing::Values(HiddenGroupCase{"AllHiddenWide", true, 700},
                                         HiddenGroupCase{"AllHiddenNarrow", true, 160},
                                         HiddenGroupCase{"ShownWide", false, 700},
                                         HiddenGroupCase{"ShownNarrow", false, 160}),
                         [](const testing::TestParamInfo<HiddenGroupCase>& info) { return info.param.Name; });

} // namespace
