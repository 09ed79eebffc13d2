/*
 * Checks how columns and rows of a data set are copied out or scaled to the range 0 to 1, what is
 * returned and logged when scaling is impossible, and that the statistics wait form leaves its
 * owner on success and on failure. The data sets are written column by column. A temporary
 * configuration is given to the static Logger so that a test can read back the lines just written.
 */
#include "library/foundation/DataControlHelpers.h"

#include "ColumnDataSet.h"
#include "library/foundation/GenericUIHelpers.h"
#include "library/foundation/Logger.h"
#include "platform/shellbase/ConfigurationSettings.h"
#include "platform/shellbase/LogWriter.h"
#include "library/foundation/frmWait.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QStringList>
#include <gtest/gtest.h>

using namespace foundation;

namespace {
// Switches the library's log on into a file of its own while it lives.
class CapturedLog {
public:
    CapturedLog()
    {
        QFile config(m_dir.filePath("log.config.xml"));
        config.open(QIODevice::WriteOnly);
        config.write(QString("<configuration><appSettings><add key='Log' value='1'/>"
                             "<add key='LogPath' value='%1'/></appSettings></configuration>")
                         .arg(m_dir.filePath("library.log"))
                         .toUtf8());
        // Closing flushes the buffered text; Load opens the file by name and would otherwise find
        // it empty or cut short.
        config.close();
        m_configuration.Load(config.fileName());
        Logger::ResetForTesting();
        Logger::SetConfiguration(&m_configuration);
    }
    // The destructor body runs before the members go, so Logger is reset while the configuration
    // it received by address still exists.
    ~CapturedLog() { Logger::ResetForTesting(); }
    QStringList Lines() const
    {
        // The writer is closed before the file is read, so the count covers what was logged up to
        // this call.
        Logger::Writer().Close();
        QFile log(m_dir.filePath("library.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        // Each line ends in CR LF, so the split leaves an empty tail; skipping it makes the size
        // equal the number of lines.
        return QString::fromUtf8(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    shellbase::ConfigurationSettings m_configuration;
};
} // namespace

TEST(DataControlHelpers, ColumnPlainAndNormalised)
{
    ColumnDataSet data({{2, 4, 6, 3}, {5, 5, 5, 5}});
    std::vector<double> values;
    DataControlHelpers::GetColumnValues(1, 2, data, values, 0);
    EXPECT_EQ(values, (std::vector<double>{4, 6}));
    // Rows 0 to 2 hold 2, 4 and 6, so 4 becomes (4 - 2) / (6 - 2) = 0.5. The 3 in the last row is
    // outside the range.
    ASSERT_TRUE(DataControlHelpers::GetColumnNormalized(0, 2, data, values, 0));
    EXPECT_EQ(values, (std::vector<double>{0, 0.5, 1}));
    DataControlHelpers::GetColumnValues(3, 3, data, values, 0);
    EXPECT_EQ(values, (std::vector<double>{3})); // one row: one entry

    CapturedLog log;
    EXPECT_FALSE(DataControlHelpers::GetColumnNormalized(0, 3, data, values, 1)); // constant column
    ASSERT_EQ(log.Lines().size(), 1);
    EXPECT_TRUE(log.Lines()[0].startsWith("[MRVN] ")) << log.Lines()[0].toStdString();
    EXPECT_TRUE(log.Lines()[0].contains(" - GetColumnAsArrayNormalized - ")) << log.Lines()[0].toStdString();
    EXPECT_THROW(DataControlHelpers::GetColumnValues(0, 9, data, values, 0), MrvnError);
}

TEST(DataControlHelpers, RowNormalisedPerColumn)
{
    ColumnDataSet data({{0, 10}, {7, 7}, {-1, 1}, {2, 6}});
    std::vector<double> values;
    QList<double> minima, maxima;
    // Takes row 1 across columns 0 to 3, that is 10, 7, 1 and 6, each scaled by the minimum and
    // maximum of its own column.
    ASSERT_TRUE(DataControlHelpers::GetRowNormalized(0, 3, data, values, 1, minima, maxima));
    EXPECT_EQ(values, (std::vector<double>{1, 0, 1, 1})); // the constant column gives 0
    EXPECT_EQ(minima, (QList<double>{0, 7, -1, 2}));
    EXPECT_EQ(maxima, (QList<double>{10, 7, 1, 6}));

    DataControlHelpers::GetRowValues(1, 2, data, values, 0);
    EXPECT_EQ(values, (std::vector<double>{7, -1}));

    // There are four columns, so a range up to 5 gives false here, whereas the bad row range in
    // the column test throws.
    EXPECT_FALSE(DataControlHelpers::GetRowNormalized(2, 5, data, values, 0, minima, maxima));
}

TEST(GenericUIHelpers, StatisticsWaitClosesItsFormEvenOnFailure)
{
    ColumnDataSet data({{1, 2}, {3, 4}});
    QWidget owner;
    GenericUIHelpers::ShowVariableStatisticsWait(&data, &owner);
    EXPECT_EQ(data.StatisticsRuns, 1);
    EXPECT_TRUE(owner.findChildren<frmWait*>().isEmpty());

    data.FailStatistics = true;
    try {
        GenericUIHelpers::ShowVariableStatisticsWait(&data, &owner);
        // Reached only if nothing was thrown; without it a swallowed error would pass unnoticed.
        FAIL() << "the failure must reach the caller";
    } catch (const MrvnError& error) {
        EXPECT_EQ(error.Number(), 1234);
    }
    // A form merely queued with deleteLater would still be listed as a child until events are
    // processed.
    EXPECT_TRUE(owner.findChildren<frmWait*>().isEmpty());
    GenericUIHelpers::ShowVariableStatisticsWait(nullptr, &owner); // nothing
}
