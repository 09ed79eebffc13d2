/*
 * Answers statistic queries from the RecordStatistics member, which CalculateStatistics fills from
 * the view's table. The view's name and the method's name are passed along with each query. Only
 * the response's extremes bypass that member: they come from the values handed to
 * SetResponseExtremes.
 */
#include "ComputedView.h"

#include "library/foundation/MathHelper.h"

namespace datasets {

// The row range is ignored: the answer is for the whole column whatever rows are asked for.
double ComputedView::GetMax(int column, int, int) const
{
    if (IsResponse(column))
        return m_responseMax;
    // Comes after the response test, so the response's extreme needs no computed statistics.
    CheckColumn(column, "GetMax");
    return m_statistics.Max(column, ViewName(), "GetMax");
}

double ComputedView::GetMin(int column, int, int) const
{
    if (IsResponse(column))
        return m_responseMin;
    CheckColumn(column, "GetMin");
    return m_statistics.Min(column, ViewName(), "GetMin");
}

double ComputedView::GetGlobalCentroid(int column) const
{
    return m_statistics.Mean(column, ViewName(), "GetGlobalCentroid");
}

double ComputedView::GetGlobalMedoid(int column) const
{
    return m_statistics.Median(column, ViewName(), "GetGlobalMedoid");
}

double ComputedView::GetStandardDeviation(int column) const
{
    return m_statistics.StdDev(column, ViewName(), "GetStandardDeviation");
}

void ComputedView::GetClassCentroid(int column, int classIndex, double& classValue, double& centroid) const
{
    m_statistics.ClassCentroid(column, classIndex, classValue, centroid, ViewName(), "GetClassCentroid");
}

void ComputedView::GetClassMedoid(int column, int classIndex, double& classValue, double& medoid) const
{
    m_statistics.ClassMedoid(column, classIndex, classValue, medoid, ViewName(), "GetClassMedoid");
}

void ComputedView::CalculateStatistics(IFeedback* feedback)
{
    // Looked up at each calculation, so routines set later take effect at the next call.
    const IEngineStatistics& routines = m_routines ? *m_routines : foundation::MathHelper::DefaultStatistics();
    m_statistics.Calculate(Table(), feedback, m_policy, m_responseMin, m_responseMax, routines);
}

} // namespace datasets
