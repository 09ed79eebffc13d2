/*
 * Keeps one program-wide engine pointer: callers get the engine set there, or the built-in tester
 * while it is null.
 */
#include "ModelTestingEngine.h"

#include "EngineModelTester.h"

namespace datasets {

namespace {

EngineModelTester g_engineTester;
IModelTestingEngine* g_engine = nullptr;

} // namespace

IModelTestingEngine& ModelTestingEngine::Default() { return g_engine ? *g_engine : g_engineTester; }

void ModelTestingEngine::SetDefault(IModelTestingEngine* engine) { g_engine = engine; }

} // namespace datasets
