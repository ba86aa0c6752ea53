/*
 * Runs small generated ONNX models through the in-memory session wrapper and checks results, error
 * codes and cancellation. Tests load a model, wrap raw bytes or typed values as named tensors, and
 * ask for outputs by name; a failed run yields no outputs and fills the error object. In the cases
 * here the wrapper's own refusals carry negative codes and the runtime's carry positive ones,
 * which is how the tests tell them apart. The run control tests share one control between a run
 * and its canceller, and a cancellation stays in force until reset().
 */
#include "host/inference/zelmora_ort_in_memory_session.h"
#include "host/inference/zelmora_ort_run_control.h"
#include "tests/support/test_models.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {
using Tensors = ZelmoraORTInMemorySession::Tensors;
using Bytes = ZelmoraORTTensor::Bytes;

// A load that fails is recorded as a test failure but does not stop the test: the caller gets an
// empty session, whose runs are refused with code -1.
ZelmoraORTInMemorySession loadModel(const std::string &name, std::int32_t threads = 1)
{
    Bytes bytes = readTestModel(name);
    EXPECT_FALSE(bytes.empty()) << name << " was not generated";
    ZelmoraORTError error;
    std::optional<ZelmoraORTInMemorySession> session
        = ZelmoraORTInMemorySession::initWithMutableModelData(bytes, threads, &error);
    EXPECT_TRUE(session.has_value()) << error.message();
    return session ? std::move(*session) : ZelmoraORTInMemorySession();
}

// Makes a buffer of exactly size bytes, whatever the number of values. For six floats (24 bytes),
// a size of 20 holds only the first five, and 40 holds all six with 16 bytes left over.
std::shared_ptr<const Bytes> floatBytes(std::vector<float> values, std::size_t size)
{
    auto bytes = std::make_shared<Bytes>(size);
    // The smaller of the two sizes bounds the copy, so neither the values nor the buffer is
    // overrun.
    std::memcpy(bytes->data(), values.data(), std::min(size, values.size() * sizeof(float)));
    return bytes;
}

// An empty buffer also counts as all zero, so a caller that needs real content must first assert
// that this is false.
bool allZero(const Bytes &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; });
}
} // namespace

TEST(ZelmoraORTInMemorySession, FloatInputNeedsTheBytesItsShapeNames)
{
    const ZelmoraORTInMemorySession session = loadModel("add_float.onnx");
    const std::vector<float> a {1, 2, 3, 4, 5, 6};
    const std::vector<float> b {10, 20, 30, 40, 50, 60};
    // Shape {2, 3} names 6 floats of 4 bytes, so 24 bytes is the exact need: 20 is short, and 40
    // has a tail that the run must leave alone.
    const struct {
        const char *name;
        std::size_t aBytes;
        bool runs;
    } rows[] = {{"20Bytes", 20, false}, {"24Bytes", 24, true}, {"longerBufferTailIgnored", 40, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Tensors inputs {{"a", ZelmoraORTTensor::floatTensorWithData(floatBytes(a, row.aBytes), {2, 3})},
            {"b", ZelmoraORTTensor::fromFloats(b, {2, 3})}};
        // A fresh error for each row, so a code left by the short buffer cannot be taken for a
        // later row's.
        ZelmoraORTError error;
        const std::optional<Tensors> outputs = session.runWithInputs(inputs, {"sum"}, nullptr, &error);
        if (!row.runs) {
            EXPECT_FALSE(outputs);
            EXPECT_EQ(error.domain(), "ZelmoraORT");
            EXPECT_EQ(error.code(), -2);
            EXPECT_EQ(error.message(), "Input float tensor buffer too small.");
            continue;
        }
        // Stops the test here on failure, because the next line dereferences the result.
        ASSERT_TRUE(outputs) << error.message();
        const ZelmoraORTTensor &sum = outputs->at("sum");
        EXPECT_FALSE(sum.isInt64());
        EXPECT_EQ(sum.shape(), (std::vector<std::int64_t> {2, 3}));
        EXPECT_EQ(sum.floatValues(), (std::vector<float> {11, 22, 33, 44, 55, 66}));
    }
}

TEST(ZelmoraORTInMemorySession, Int64InputsRunAndShortOnesFail)
{
    const ZelmoraORTInMemorySession session = loadModel("add_int64.onnx");
    // 5,000,000,000 does not fit in 32 bits, so a narrowing on the way in or out would change the
    // last sum.
    const std::vector<std::int64_t> a {1, -2, 5'000'000'000};
    const std::vector<std::int64_t> b {3, 4, 1};
    ZelmoraORTError error;
    const std::optional<Tensors> outputs = session.runWithInputs(
        {{"a", ZelmoraORTTensor::fromInt64s(a, {3})}, {"b", ZelmoraORTTensor::fromInt64s(b, {3})}}, {"sum"}, nullptr,
        &error);
    ASSERT_TRUE(outputs) << error.message();
    EXPECT_TRUE(outputs->at("sum").isInt64());
    EXPECT_EQ(outputs->at("sum").int64Values(), (std::vector<std::int64_t> {4, 2, 5'000'000'001}));

    // The shape still claims three elements, 24 bytes, while two values supply only 16.
    const std::vector<std::int64_t> shortA {1, 2};
    EXPECT_FALSE(session.runWithInputs(
        {{"a", ZelmoraORTTensor::fromInt64s(shortA, {3})}, {"b", ZelmoraORTTensor::fromInt64s(b, {3})}}, {"sum"},
        nullptr, &error));
    EXPECT_EQ(error.code(), -2);
    EXPECT_EQ(error.message(), "Input int64 tensor buffer too small.");
}

TEST(ZelmoraORTInMemorySession, ShapesAtTheEdges)
{
    const ZelmoraORTInMemorySession session = loadModel("identity_dynamic.onnx");
    ZelmoraORTError error;
    // A zero dimension is valid: 0 x 3 gives no elements, an empty buffer is enough, and the shape
    // must come back as {0, 3} rather than collapse.
    const std::optional<Tensors> empty
        = session.runWithInputs({{"x", ZelmoraORTTensor::fromFloats({}, {0, 3})}}, {"y"}, nullptr, &error);
    ASSERT_TRUE(empty) << error.message();
    EXPECT_EQ(empty->at("y").shape(), (std::vector<std::int64_t> {0, 3}));
    EXPECT_TRUE(empty->at("y").data().empty());

    // Two negative dimensions multiply to a positive count; the wrapper refuses any negative one (mended fault).
    const std::vector<float> one {1};
    // The product is 1 and one float is supplied, so comparing sizes alone would let this shape
    // through.
    EXPECT_FALSE(session.runWithInputs({{"x", ZelmoraORTTensor::fromFloats(one, {-1, -1})}}, {"y"}, nullptr, &error));
    EXPECT_EQ(error.code(), -2);
    // Dimensions whose byte count overflows can never be matched by a buffer.
    EXPECT_FALSE(session.runWithInputs(
        {{"x", ZelmoraORTTensor::fromFloats(one, {std::int64_t(1) << 32, std::int64_t(1) << 32})}}, {"y"}, nullptr,
        &error));
    // 2^32 x 2^32 is 2^64, which wraps to 0 in 64 bits; an unchecked product would make the 4-byte
    // buffer look large enough.
    EXPECT_EQ(error.code(), -2);
}

TEST(ZelmoraORTInMemorySession, FailuresCarryTheirCodeAndText)
{
    ZelmoraORTError error;
    // A default-constructed session holds no model; it can be called, but each run on it fails
    // before inputs or outputs matter.
    const ZelmoraORTInMemorySession none;
    EXPECT_FALSE(none.runWithInputs({}, {"y"}, nullptr, &error));
    EXPECT_EQ(error.code(), -1);
    EXPECT_EQ(error.message(), "ORT session is not initialized.");
    EXPECT_FALSE(none.runWithInputs({}, {"y"}, nullptr, nullptr)); // no out-parameter: still a plain failure

    // An input the model does not have: the runtime's own code and text.
    const ZelmoraORTInMemorySession session = loadModel("identity_dynamic.onnx");
    const std::vector<float> one {1};
    EXPECT_FALSE(session.runWithInputs({{"nope", ZelmoraORTTensor::fromFloats(one, {1, 1})}}, {"y"}, nullptr, &error));
    EXPECT_EQ(error.domain(), "ZelmoraORT");
    // Only the sign is checked, since the exact code belongs to the runtime; the wrapper's
    // refusals in these tests run from -1 to -4.
    EXPECT_GT(error.code(), 0);
    EXPECT_FALSE(error.message().empty());
}

// The caller's buffer must be zeroed whether or not a session comes of it, so the garbage model
// goes through the same check as the valid ones.
TEST(ZelmoraORTInMemorySession, CreationWipesTheCallersBytes)
{
    const struct {
        const char *name;
        const char *model;
        std::int32_t threads;
        bool created;
    } rows[] = {{"valid", "add_float.onnx", 1, true}, {"zeroThreadsMeansTwo", "add_float.onnx", 0, true},
        {"negativeThreads", "add_float.onnx", -5, true}, {"garbage", "garbage.onnx", 1, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Read again for each row, because creation has wiped the previous row's buffer.
        Bytes bytes = readTestModel(row.model);
        // Guards the check after creation: a buffer that was empty or zero from the start would
        // pass it without any wiping.
        ASSERT_FALSE(allZero(bytes));
        ZelmoraORTError error;
        const std::optional<ZelmoraORTInMemorySession> session
            = ZelmoraORTInMemorySession::initWithMutableBytes(bytes.data(), bytes.size(), row.threads, &error);
        EXPECT_EQ(session.has_value(), row.created) << error.message();
        EXPECT_TRUE(allZero(bytes));
        if (row.created) {
            EXPECT_TRUE(session->hasSession());
        } else {
            EXPECT_EQ(error.domain(), "ZelmoraORT");
            EXPECT_GT(error.code(), 0); // the runtime's refusal of the model
            EXPECT_FALSE(error.message().empty());
        }
    }
}

TEST(ZelmoraORTInMemorySession, UnsupportedOutputTypesFailTheWholeRun)
{
    // One model offers a float output beside two of other types, so the same inputs serve both the
    // failing and the succeeding request.
    const ZelmoraORTInMemorySession session = loadModel("unsupported_outputs.onnx");
    const std::vector<float> x {1, 2};
    const Tensors inputs {{"x", ZelmoraORTTensor::fromFloats(x, {2})}};
    for (const char *unsupported : {"as_uint8", "as_string"}) {
        SCOPED_TRACE(unsupported);
        ZelmoraORTError error;
        // The float output comes first and converts; it must not come back on its own.
        EXPECT_FALSE(session.runWithInputs(inputs, {"same", unsupported}, nullptr, &error));
        EXPECT_EQ(error.code(), -4);
        EXPECT_EQ(error.message(), "Unsupported ONNX output tensor type.");
    }
    // The same session still runs after the two failures, and a null error pointer is accepted on
    // success too.
    const std::optional<Tensors> supported = session.runWithInputs(inputs, {"same"}, nullptr, nullptr);
    ASSERT_TRUE(supported);
    EXPECT_EQ(supported->at("same").floatValues(), x);
}

TEST(ZelmoraORTRunControl, CancelledBeforeTheRunRefusesItUntilReset)
{
    const ZelmoraORTInMemorySession session = loadModel("identity_dynamic.onnx");
    const std::vector<float> one {7};
    const Tensors inputs {{"x", ZelmoraORTTensor::fromFloats(one, {1, 1})}};
    ZelmoraORTRunControl control;
    // No run is attached yet, so the control has to remember the request and refuse the next run.
    control.cancel();
    ZelmoraORTError error;
    EXPECT_FALSE(session.runWithInputs(inputs, {"y"}, &control, &error));
    EXPECT_EQ(error.code(), -3);
    EXPECT_EQ(error.message(), "Тану тоқтатылды.");
    EXPECT_TRUE(control.isCancelled());

    // Reset clears the request, and the same control then serves a normal run.
    control.reset();
    EXPECT_FALSE(control.isCancelled());
    const std::optional<Tensors> outputs = session.runWithInputs(inputs, {"y"}, &control, &error);
    ASSERT_TRUE(outputs) << error.message();
    EXPECT_EQ(outputs->at("y").floatValues(), one);
    EXPECT_FALSE(control.hasActiveRun()); // detached after the run
}

TEST(ZelmoraORTRunControl, CancelFromAnotherThreadStopsARunningModel)
{
    const ZelmoraORTInMemorySession session = loadModel("slow_matmul_chain.onnx");
    // 512 x 512 is 262,144 floats, about 1 MiB, fed to a chain of multiplications so that the run
    // lasts long enough to be cancelled.
    const std::vector<float> x(512 * 512, 0.5f);
    const Tensors inputs {{"x", ZelmoraORTTensor::fromFloats(x, {512, 512})}};
    ZelmoraORTRunControl control;
    // Lets the canceller leave its loop if the run ends before it was ever seen as attached;
    // without it the join below could wait for ever.
    std::atomic<bool> finished = false;
    std::thread canceller([&control, &finished] {
        while (!control.hasActiveRun() && !finished)
            std::this_thread::yield(); // once attached, the run is under way
        control.cancel();
    });
    ZelmoraORTError error;
    const std::optional<Tensors> outputs = session.runWithInputs(inputs, {"y"}, &control, &error);
    // Must be set before the join, since the canceller may still be looping on it.
    finished = true;
    canceller.join();
    EXPECT_FALSE(outputs);
    EXPECT_TRUE(control.isCancelled());
    EXPECT_GT(error.code(), 0); // the runtime's own error, not the wrapper's refusal
    EXPECT_FALSE(error.message().empty());
    EXPECT_FALSE(control.hasActiveRun());
}

TEST(ZelmoraORTRunControl, AttachingIsRefusedOnlyWhileCancelled)
{
    ZelmoraORTRunControl control;
    auto *options = reinterpret_cast<OrtRunOptions *>(&control); // never dereferenced while not cancelling
    EXPECT_TRUE(control.attachRunOptions(options));
    EXPECT_TRUE(control.hasActiveRun());
    // Detached before cancel(), so that cancelling has no made-up pointer to act on.
    control.detachRunOptions();
    control.cancel();
    EXPECT_FALSE(control.attachRunOptions(options));
    EXPECT_FALSE(control.hasActiveRun());
    control.reset();
    EXPECT_TRUE(control.attachRunOptions(options));
    // Reset with options still attached must drop them as well as clear the cancelled state.
    control.reset();
    EXPECT_FALSE(control.hasActiveRun());
}
