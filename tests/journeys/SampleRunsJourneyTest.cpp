// The sample runs a user finds on the home page: four per problem category,
// each opened by its link and evolved from its own settings to a model that
// beats the obvious guess.
#include "JourneyFixture.h"

#include "interfaces/HubEvents.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/RunParameterType.h"
#include "library/foundation/RunHelper.h"
#include "library/document/pages/HomePage.h"
#include "library/runner/RunPresenter.h"
#include "library/runner/ctlRun.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/keys/General.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWidget>
#include <QRectF>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace journeys {
namespace {

// What a model of the sample must at least reach after a run at the
// sample's own settings (its stop condition, population and functions
// untouched). Function finding and time series: the R-square on the training
// records. Classification, logistic regression and logic synthesis: the
// accuracy on the training records in percent, which must also beat the
// share of the larger class (the guess without a model).
struct Sensible {
    const char* File;
    double Minimum;
};
const Sensible kSensible[] = {
    {"Diabetes.gep", 0.35},        {"Trees.gep", 0.9},           {"StackLoss.gep", 0.7},
    {"CarMileage.gep", 0.7},       {"BreastCancer.gep", 90},     {"Iris.gep", 90},
    {"Titanic.gep", 72},           {"CarTransmission.gep", 85},  {"Sunspots.gep", 0.6},
    {"Lynx.gep", 0.5},             {"LakeHuron.gep", 0.5},       {"AirPassengers.gep", 0.85},
    {"Multiplexer6.gep", 85},      {"Parity4.gep", 85},          {"Majority5.gep", 90},
    {"FullAdderCarry.gep", 100},   {"BreastCancerLogistic.gep", 90}, {"Infertility.gep", 70},
    {"Oesophageal.gep", 80},       {"Admissions.gep", 65},
};

bool ByRSquare(long category)
{
    return category == categories::kFunctionFinding || category == categories::kTimeSeries;
}

// The share in percent of the larger class among the training records of a
// shipped sample.
double MajorityShare(const QString& sample)
{
    runfile::RunFileReader reader(QFile::encodeName(sample).toStdString());
    const runfile::DataMatrix m = reader.ReadData(runfile::DataTable::Training);
    const double* t = m.Column(m.Columns - 1);
    const double ones = static_cast<double>(std::count(t, t + m.Rows, 1.0));
    return 100.0 * std::max(ones, m.Rows - ones) / m.Rows;
}

class SampleRunsJourney : public UserSamplesJourney {};

// The links as the screen lays them out, each with its place in the view.
struct Link {
    QString File;
    QString Shown;
    bool Truncated;
    QRectF Place;
};

TEST_F(SampleRunsJourney, TheHomeScreenShowsFourSampleRunsPerCategoryEachInFull)
{
    // The window at the size of a common laptop screen, as the pictures of
    // the walk-through show it.
    Shell().Form()->resize(1280, 800);
    Shell().Send(hubevent::kChangeFocus, QStringLiteral("Change_Focus"), QStringLiteral("CAPTION"),
                 QStringLiteral("Home"));
    document::HomePage* home = Home();
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->Screen(), nullptr) << home->ScreenErrors().toStdString();
    ASSERT_TRUE(Shell().WaitFor([&] { return home->View()->height() > 400; })) << home->View()->height();
    QApplication::processEvents();

    std::map<std::string, long> categoryOf;
    for (const sampleruns::SampleCase& c : sampleruns::kAllSamples)
        categoryOf[c.File] = c.Category;

    const QList<QQuickItem*> columns = home->Screen()->findChildren<QQuickItem*>(QStringLiteral("SampleRuns"));
    ASSERT_EQ(columns.size(), 5) << "one place per problem category";
    std::set<QString> files;
    std::set<long> categoriesShown;
    std::vector<Link> all;
    for (QQuickItem* column : columns) {
        std::vector<Link> links;
        for (QQuickItem* item : column->childItems())
            if (item->objectName() == QLatin1String("SampleRun") && item->isVisible())
                links.push_back({QFileInfo(item->property("tag").toString()).fileName(),
                                 item->property("text").toString(), item->property("truncated").toBool(),
                                 item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))});
        ASSERT_EQ(links.size(), 4u) << "links in the place of " << (links.empty() ? "?" : links[0].File.toStdString());
        const auto category = categoryOf.find(links[0].File.toStdString());
        ASSERT_NE(category, categoryOf.end()) << links[0].File.toStdString();
        EXPECT_TRUE(categoriesShown.insert(category->second).second) << "a category shown twice";
        for (const Link& link : links) {
            SCOPED_TRACE(link.File.toStdString());
            EXPECT_EQ(categoryOf[link.File.toStdString()], category->second) << "a link under another category";
            EXPECT_TRUE(files.insert(link.File).second) << "a link shown twice";
            EXPECT_TRUE(QFileInfo::exists(QStringLiteral(MRVN_BIN_DIR "/samples/") + link.File));
            // The configured name, in full, never the bare file name.
            EXPECT_FALSE(link.Shown.isEmpty());
            EXPECT_NE(link.Shown, link.File);
            EXPECT_FALSE(link.Truncated) << link.Shown.toStdString();
            all.push_back(link);
        }
    }
    EXPECT_EQ(files.size(), std::size(sampleruns::kAllSamples));

    // The whole page, the web links below the samples included, on the
    // screen as it opens: nothing to scroll to.
    QQuickItem* flickable = nullptr;
    for (QQuickItem* item : home->Screen()->findChildren<QQuickItem*>())
        if (QString::fromLatin1(item->metaObject()->className()).contains(QLatin1String("Flickable")))
            flickable = item;
    ASSERT_NE(flickable, nullptr);
    EXPECT_LE(flickable->property("contentHeight").toDouble(), flickable->height())
        << "in a view of " << home->View()->width() << " x " << home->View()->height();
    QQuickItem* bar = home->Screen()->findChild<QQuickItem*>(QStringLiteral("ScrollBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible()) << "a scroll bar with nothing to scroll";

    // Every link on the screen as it opens, none over another.
    const QRectF view(0, 0, home->View()->width(), home->View()->height());
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].Shown.toStdString());
        EXPECT_TRUE(view.contains(all[i].Place)) << "at " << all[i].Place.x() << ", " << all[i].Place.y() << " of "
                                                 << view.width() << " x " << view.height();
        for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(all[i].Place.intersects(all[j].Place)) << "over " << all[j].Shown.toStdString();
    }
}

// In a smaller window the page no longer fits: a scroll bar shows, and
// dragging its handle down brings the last sample's link into view.
TEST_F(SampleRunsJourney, ASmallWindowScrollsTheHomeScreenToItsLastSample)
{
    Shell().Form()->resize(1000, 700);
    Shell().Send(hubevent::kChangeFocus, QStringLiteral("Change_Focus"), QStringLiteral("CAPTION"),
                 QStringLiteral("Home"));
    document::HomePage* home = Home();
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->Screen(), nullptr) << home->ScreenErrors().toStdString();
    QQuickWidget* view = home->View();
    ASSERT_TRUE(Shell().WaitFor([&] { return view->height() > 0 && view->height() < 650; })) << view->height();
    QApplication::processEvents();

    QQuickItem* bar = home->Screen()->findChild<QQuickItem*>(QStringLiteral("ScrollBar"));
    QQuickItem* handle = home->Screen()->findChild<QQuickItem*>(QStringLiteral("ScrollHandle"));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(bar->isVisible()) << "the page is cut without a scroll bar";
    // The last link of the page as laid out (the lowest one).
    QQuickItem* last = nullptr;
    for (QQuickItem* item : home->Screen()->findChildren<QQuickItem*>(QStringLiteral("SampleRun")))
        if (item->isVisible() && (!last || item->mapToScene({0, 0}).y() > last->mapToScene({0, 0}).y()))
            last = item;
    ASSERT_NE(last, nullptr);
    const auto bottom = [&] { return last->mapToScene({0, last->height()}).y(); };
    ASSERT_GT(bottom(), view->height()) << "the last link is in view already";

    // The handle dragged to the foot of the bar, as with the mouse.
    const QPointF from = handle->mapToScene({handle->width() / 2, handle->height() / 2});
    const QPointF to(from.x(), bar->mapToScene({0, bar->height()}).y() + 20);
    QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    for (int step = 1; step <= 10; ++step) {
        const QPointF at = from + (to - from) * step / 10.0;
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, to, view->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    QApplication::processEvents();
    EXPECT_LE(bottom(), view->height()) << "the last link is still below the window";
    EXPECT_GE(last->mapToScene({0, 0}).y(), 0);
}

class SampleEvolution : public SampleRunsJourney, public testing::WithParamInterface<sampleruns::SampleCase> {};

TEST_P(SampleEvolution, TheLinkOpensTheSampleWhichEvolvesASensibleModelFromItsSettings)
{
    const sampleruns::SampleCase& sample = GetParam();
    const QString file = QLatin1String(sample.File);
    const QString shipped = QStringLiteral(MRVN_BIN_DIR "/samples/") + file;
    ASSERT_TRUE(QFileInfo::exists(shipped)) << "the samples are not built";
    const auto sensible = std::find_if(std::begin(kSensible), std::end(kSensible),
                                       [&](const Sensible& s) { return file == QLatin1String(s.File); });
    ASSERT_NE(sensible, std::end(kSensible)) << "no expectation for " << sample.File;

    const size_t before = Shell().RunWindows().size();
    ASSERT_TRUE(ClickSampleLink(file)) << "no link to " << sample.File << " on the home screen";
    ASSERT_EQ(Shell().RunWindows().size(), before + 1);
    shell::BaseChild* window = Shell().RunWindows().back();
    auto run = RunOf(window);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->ProblemCategory(), sample.Category);
    EXPECT_EQ(run->Models()->Count(), 0);

    // START on the Run panel, nothing changed but the seed, so that every
    // run of the suite breeds the same models: the run stops by itself.
    foundation::RunHelper::StoreParam(QLatin1String(runfile::keys::kSeed), QVariant::fromValue(7), kParamInteger,
                                      run.get());
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStart")));
    ASSERT_TRUE(WaitForRunEnd(window, 240000)) << "the run did not stop by itself";
    ExpectNothingSaid("the run");
    ASSERT_TRUE(run->Models()->HasCurrentModel());
    const auto model = run->Models()->CurrentModel();
    // The panel shows the fitness of the model the run kept.
    const QString best = Label(panel, QStringLiteral("lblVal(1)")).trimmed();
    EXPECT_NE(best, QStringLiteral("--"));
    EXPECT_NEAR(best.toDouble(), model->TrainingFitness(), 0.01 * std::max(1.0, model->TrainingFitness()))
        << best.toStdString();

    std::cout << "[ sample   ] " << sample.File << ": generation " << model->Generation() << ", fitness "
              << model->TrainingFitness() << " of " << model->TrainingMaxFitness() << ", R-square "
              << model->TrainingRSquare() << " (validation " << model->TestingRSquare() << "), accuracy "
              << model->TrainingAccuracy() << " % (validation " << model->TestingAccuracy() << " %)\n";
    if (ByRSquare(sample.Category)) {
        EXPECT_GE(model->TrainingRSquare(), sensible->Minimum);
    } else {
        EXPECT_GE(model->TrainingAccuracy(), sensible->Minimum);
        const double majority = MajorityShare(shipped);
        if (majority < 100) {
            EXPECT_GT(model->TrainingAccuracy(), majority) << "no better than the larger class";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleEvolution, testing::ValuesIn(sampleruns::kAllSamples),
                         sampleruns::CaseName);

} // namespace
} // namespace journeys
