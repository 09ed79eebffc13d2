#include "platform/engine/CustomFitnessProvider.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace engine {
namespace {

struct Registry {
    std::mutex Lock;
    CustomFitnessFactory Factory;
    bool Loaded = false;
};

Registry& TheRegistry()
{
    static Registry r;
    return r;
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

void RegisterCustomFitnessProvider(CustomFitnessFactory factory)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    r.Factory = std::move(factory);
    if (!r.Factory)
        r.Loaded = false;
}

long LoadCustomFitnessFunctionProvider(const std::string& name)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    const std::size_t slash = name.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    if (!r.Factory || Lower(file) != Lower(kBuiltInCustomFitnessProvider))
        return -1;
    r.Loaded = true;
    return 0;
}

void UnloadCustomFitnessFunctionProvider()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    r.Loaded = false;
}

std::unique_ptr<IUserFunctions> MakeCustomFitnessEvaluator(const std::string& code, const std::string& runPath,
                                                          long timeoutMs)
{
    CustomFitnessFactory factory;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.Lock);
        if (!r.Loaded || !r.Factory)
            return nullptr;
        factory = r.Factory;
    }
    try {
        return factory(code, runPath, timeoutMs);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace engine
