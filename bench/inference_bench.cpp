// Overhead of the inference wrapper per run, against a bare ONNX Runtime run of the same ~1 ms model with the same
// session options. Target: under 5 %. The interleaved benchmark alternates the two so that a busy machine slows
// both alike; its counters are the figure to read.
#include "host/inference/zelmora_ort_in_memory_session.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <iterator>
#include <onnxruntime_cxx_api.h>

namespace {
constexpr std::int64_t kSize = 256; // bench_matmul.onnx: x [256, 256] through a short MatMul chain

std::vector<std::uint8_t> readModel()
{
    // Binary mode and the stream buffer iterator keep every byte, whitespace included. A file that
    // cannot be opened gives an empty vector and no error here.
    std::ifstream in(std::string(ZELMORA_BUILD_DIR) + "/test-models/bench_matmul.onnx", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<float> input()
{
    std::vector<float> x(kSize * kSize);
    // Values repeat 0, 1/17 up to 16/17, so the input is the same on every run: index 20 holds
    // 3/17. As 256 is 15 * 17 + 1, each row starts one step further on than the row above.
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(i % 17) / 17.0f;
    return x;
}

// What a caller of ONNX Runtime itself would do per run: wrap the input, run, read the output in place.
struct BareRun {
    BareRun()
        : env(ORT_LOGGING_LEVEL_ERROR, "bench")
        , session(nullptr)
        , x(input())
    {
        const std::vector<std::uint8_t> model = readModel();
        // These settings have to match those of the wrapper's session; if one side changes alone,
        // the overhead figure measures the settings instead of the wrapper.
        Ort::SessionOptions options;
        options.SetIntraOpNumThreads(1);
        options.SetInterOpNumThreads(1);
        options.SetExecutionMode(ORT_SEQUENTIAL);
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_BASIC);
        options.DisableCpuMemArena();
        options.DisableMemPattern();
        session = Ort::Session(env, model.data(), model.size(), options);
    }
    void run()
    {
        const std::int64_t shape[] = {kSize, kSize};
        const char *inputNames[] = {"x"};
        const char *outputNames[] = {"y"};
        const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        Ort::Value value = Ort::Value::CreateTensor(memory, x.data(), x.size() * sizeof(float), shape, 2);
        std::vector<Ort::Value> outputs = session.Run(Ort::RunOptions(), inputNames, &value, 1, outputNames, 1);
        // The outputs are released when this function returns, so freeing them is part of the bare
        // time, as it is in WrapperRun::run.
        benchmark::DoNotOptimize(outputs[0].GetTensorData<float>());
    }

    // env is declared before session so that it is created first and destroyed last; the session
    // depends on it.
    Ort::Env env;
    Ort::Session session;
    std::vector<float> x;
};

struct WrapperRun {
    WrapperRun()
    {
        std::vector<std::uint8_t> model = readModel();
        // If creation fails, session stays default-constructed and the constructor goes on; the
        // caller learns of trouble only when run() returns false.
        if (auto created = ZelmoraORTInMemorySession::initWithMutableModelData(model, 1, &error))
            session = std::move(*created);
        const std::vector<float> x = input();
        inputs.emplace("x", ZelmoraORTTensor::fromFloats(x, {kSize, kSize}));
    }
    bool run()
    {
        std::optional<ZelmoraORTInMemorySession::Tensors> outputs
            = session.runWithInputs(inputs, {"y"}, nullptr, &error);
        benchmark::DoNotOptimize(outputs);
        return outputs.has_value();
    }

    ZelmoraORTInMemorySession session;
    ZelmoraORTInMemorySession::Tensors inputs;
    ZelmoraORTError error;
};

void BM_BareOrtRun(benchmark::State &state)
{
    BareRun bare;
    for (auto _ : state)
        bare.run();
}
BENCHMARK(BM_BareOrtRun)->Unit(benchmark::kMicrosecond);

void BM_WrapperRun(benchmark::State &state)
{
    WrapperRun wrapper;
    for (auto _ : state) {
        // SkipWithError does not leave the loop by itself, hence the break.
        if (!wrapper.run()) {
            state.SkipWithError(wrapper.error.what());
            break;
        }
    }
}
BENCHMARK(BM_WrapperRun)->Unit(benchmark::kMicrosecond);

void BM_WrapperOverhead(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    BareRun bare;
    WrapperRun wrapper;
    Clock::duration bareTime {};
    Clock::duration wrapperTime {};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        bare.run();
        // This one reading ends the bare run and starts the wrapper's, so no time between the two
        // goes uncounted. The benchmark's own time column covers both runs together.
        const Clock::time_point middle = Clock::now();
        if (!wrapper.run()) {
            state.SkipWithError(wrapper.error.what());
            // Leaving here skips the counters, so a failed run shows no overhead figure.
            return;
        }
        bareTime += middle - start;
        wrapperTime += Clock::now() - middle;
    }
    const double bareUs = std::chrono::duration<double, std::micro>(bareTime).count() / state.iterations();
    const double wrapperUs = std::chrono::duration<double, std::micro>(wrapperTime).count() / state.iterations();
    state.counters["bare_us"] = bareUs;
    state.counters["wrapper_us"] = wrapperUs;
    // With 1000 us bare and 1040 us wrapped this gives 4.0, below the target of 5. The target
    // counter is only shown beside it; nothing compares the two.
    state.counters["overhead_pct"] = (wrapperUs - bareUs) / bareUs * 100.0;
    state.counters["target_pct"] = 5;
}
// At about 2 ms a pair, three seconds give some 1,500 pairs to average over.
BENCHMARK(BM_WrapperOverhead)->Unit(benchmark::kMicrosecond)->MinTime(3.0);
} // namespace

BENCHMARK_MAIN();
