#include "ModelTestingEngine.h"

namespace datasets {

namespace {

// Answers as an engine that cannot test: no record is reported.
class UnavailableEngine final : public IModelTestingEngine {
public:
    long TestingMainFF(long, const RecordCallback&, long, long, long, const std::string&, const std::string&,
                       std::span<double>, std::span<const int>, std::span<const double>) override
    {
        return 1;
    }
    long CalculateVariableImportance(long, long, double, const std::string&, const std::string&) override
    {
        return 1;
    }
};

UnavailableEngine g_unavailable;
IModelTestingEngine* g_engine = nullptr;

} // namespace

IModelTestingEngine& ModelTestingEngine::Default()
{
    return g_engine ? *g_engine : g_unavailable;
}

void ModelTestingEngine::SetDefault(IModelTestingEngine* engine)
{
    g_engine = engine;
}

} // namespace datasets
