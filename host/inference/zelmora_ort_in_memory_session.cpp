/*
 * Builds inference sessions from model bytes and runs them, turning exceptions into an error value
 * and an empty result. Creation sets the options, lets the runtime read the bytes, wipes them and
 * trims the heap. A run checks and wraps the inputs, attaches its options to the control so that a
 * cancel can reach it, and copies the outputs into tensors that no longer depend on the runtime.
 * All sessions share one environment.
 */
#include "host/inference/zelmora_ort_in_memory_session.h"

#include "host/inference/zelmora_memory.h"
#include "host/inference/zelmora_ort_run_control.h"
#include "host/inference/zelmora_ort_texts.h"

#include <cstring>
#include <limits>
#include <onnxruntime_cxx_api.h>

namespace {
// Created at the first session and never destroyed: sessions that outlive static destruction at exit must not
// meet a dead environment, and the process's end reclaims it anyway.
Ort::Env &environment()
{
    static Ort::Env *const env = new Ort::Env(ORT_LOGGING_LEVEL_ERROR, "zelmora-vospel");
    return *env;
}

// Keeps the runtime's own code, and puts a fixed text in place of an empty message.
ZelmoraORTError runtimeError(const Ort::Exception &exception)
{
    const char *text = exception.what();
    return ZelmoraORTError(exception.GetOrtErrorCode(), *text ? text : ZelmoraORTTexts::runtimeErrorWithoutText);
}

void report(ZelmoraORTError *error, ZelmoraORTError failure)
{
    if (error)
        *error = std::move(failure);
}

// Bytes the shape needs; none when a dimension is negative or the size overflows, since no buffer can match then.
std::optional<std::size_t> neededBytes(const std::vector<std::int64_t> &shape, std::size_t elementSize)
{
    // For floats of shape {2, 3} this goes 4, 8, 24. An empty shape is a scalar and needs one
    // element. A zero dimension makes the size 0 and must skip the overflow test, which would
    // otherwise divide by zero.
    std::size_t bytes = elementSize;
    for (const std::int64_t dimension : shape) {
        if (dimension < 0)
            return std::nullopt;
        if (dimension != 0 && bytes > std::numeric_limits<std::size_t>::max() / static_cast<std::size_t>(dimension))
            return std::nullopt;
        bytes *= static_cast<std::size_t>(dimension);
    }
    return bytes;
}

// The runtime's buffer is freed with its value when the run's results go out of scope, so the
// elements are copied out. T must match the element type the caller has already checked; it also
// sets the tensor's type flag.
template<typename T>
ZelmoraORTTensor copyOutput(const Ort::Value &value, std::size_t count, std::vector<std::int64_t> shape)
{
    auto bytes = std::make_shared<ZelmoraORTTensor::Bytes>(count * sizeof(T));
    if (count > 0)
        std::memcpy(bytes->data(), value.GetTensorData<T>(), bytes->size());
    return ZelmoraORTTensor(std::move(bytes), std::move(shape), std::is_same_v<T, std::int64_t>);
}

// Keeps the run options attached to the control exactly as long as the run lasts.
class AttachedRun {
public:
    explicit AttachedRun(ZelmoraORTRunControl *control)
        : m_control(control)
    {
    }
    // Being a destructor, this also runs when Run throws, so the control is not left pointing at
    // released run options.
    ~AttachedRun()
    {
        if (m_control)
            m_control->detachRunOptions();
    }
    // A copy would detach a second time, possibly dropping a later run's options.
    AttachedRun(const AttachedRun &) = delete;
    AttachedRun &operator=(const AttachedRun &) = delete;

private:
    ZelmoraORTRunControl *m_control;
};
} // namespace

ZelmoraORTInMemorySession::ZelmoraORTInMemorySession() = default;
ZelmoraORTInMemorySession::~ZelmoraORTInMemorySession() = default;
ZelmoraORTInMemorySession::ZelmoraORTInMemorySession(ZelmoraORTInMemorySession &&other) noexcept = default;
ZelmoraORTInMemorySession &ZelmoraORTInMemorySession::operator=(ZelmoraORTInMemorySession &&other) noexcept = default;

ZelmoraORTInMemorySession::ZelmoraORTInMemorySession(std::unique_ptr<Ort::Session> session)
    : m_session(std::move(session))
{
}

std::optional<ZelmoraORTInMemorySession> ZelmoraORTInMemorySession::initWithMutableBytes(
    void *bytes, std::size_t length, std::int32_t intraOpThreads, ZelmoraORTError *error)
{
    // Declared outside the try so that success and failure both reach the wipe below, and a null
    // pointer then marks failure.
    std::unique_ptr<Ort::Session> session;
    try {
        Ort::SessionOptions options;
        options.SetIntraOpNumThreads(intraOpThreads < 1 ? 2 : intraOpThreads);
        options.SetInterOpNumThreads(1);
        options.SetExecutionMode(ORT_SEQUENTIAL);
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_BASIC);
        // Without the arena and memory patterns, the CPU allocator does not hold on to large
        // blocks between runs, at the price of more allocation work in each run.
        options.DisableCpuMemArena();
        options.DisableMemPattern();
        // The bytes must stay intact until this constructor returns, so the wipe cannot move ahead
        // of it.
        session = std::make_unique<Ort::Session>(environment(), bytes, length, options);
    } catch (const Ort::Exception &exception) {
        report(error, runtimeError(exception));
    } catch (const std::exception &exception) {
        report(error, ZelmoraORTError(ZelmoraORTError::kGeneric, exception.what()));
    }
    // The model bytes are secret: they are wiped on every path, and the caller must not reuse them.
    ZelmoraSecureZeroBytes(bytes, length);
    if (!session)
        return std::nullopt;
    // Loading a model leaves freed heap behind, which this gives back to the system where
    // possible.
    ZelmoraReleaseMallocMemory();
    return ZelmoraORTInMemorySession(std::move(session));
}

// The vector keeps its length but holds only zeros afterwards.
std::optional<ZelmoraORTInMemorySession> ZelmoraORTInMemorySession::initWithMutableModelData(
    std::vector<std::uint8_t> &modelData, std::int32_t intraOpThreads, ZelmoraORTError *error)
{
    return initWithMutableBytes(modelData.data(), modelData.size(), intraOpThreads, error);
}

std::optional<ZelmoraORTInMemorySession::Tensors> ZelmoraORTInMemorySession::runWithInputs(const Tensors &inputs,
    const std::vector<std::string> &outputNames, ZelmoraORTRunControl *control, ZelmoraORTError *error) const
{
    if (!m_session) {
        report(error, ZelmoraORTError(ZelmoraORTError::kGeneric, ZelmoraORTTexts::notInitialized));
        return std::nullopt;
    }
    try {
        const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        std::vector<const char *> inputNames;
        std::vector<Ort::Value> inputValues;
        // These arrays hold bare pointers to the map's keys and buffers, so the inputs must stay
        // unchanged until the run ends.
        inputNames.reserve(inputs.size());
        inputValues.reserve(inputs.size());
        for (const auto &[name, tensor] : inputs) {
            const std::size_t elementSize = tensor.isInt64() ? sizeof(std::int64_t) : sizeof(float);
            const std::optional<std::size_t> needed = neededBytes(tensor.shape(), elementSize);
            // A float input of shape {1, 80} needs 320 bytes. A longer buffer passes, and only
            // those 320 bytes are handed to the runtime; a shorter one would let it read past the
            // end.
            if (!needed || tensor.data().size() < *needed) {
                report(error,
                    ZelmoraORTError(ZelmoraORTError::kInputTooSmall,
                        tensor.isInt64() ? ZelmoraORTTexts::int64InputTooSmall : ZelmoraORTTexts::floatInputTooSmall));
                return std::nullopt;
            }
            // The runtime only reads inputs; an empty buffer still needs an address.
            static std::int64_t emptyInput = 0;
            // An empty buffer gets this far only when the shape needs 0 bytes, so the
            // placeholder's content is not used. The cast is there because CreateTensor takes a
            // mutable pointer.
            void *data = tensor.data().empty() ? static_cast<void *>(&emptyInput)
                                               : const_cast<std::uint8_t *>(tensor.data().data());
            inputValues.push_back(
                Ort::Value::CreateTensor(memory, data, *needed, tensor.shape().data(), tensor.shape().size(),
                    tensor.isInt64() ? ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64 : ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT));
            inputNames.push_back(name.c_str());
        }
        std::vector<const char *> outputs;
        outputs.reserve(outputNames.size());
        for (const std::string &name : outputNames)
            outputs.push_back(name.c_str());

        // Declared before the inner block so that the options outlive the detach at its end, while
        // a cancel from another thread may still use them.
        Ort::RunOptions runOptions;
        std::vector<Ort::Value> values;
        {
            // Attaching comes before the guard is built, so a refused run has nothing to detach.
            // Without a control the run simply cannot be cancelled.
            if (control && !control->attachRunOptions(runOptions)) {
                report(error, ZelmoraORTError(ZelmoraORTError::kCancelled, ZelmoraORTTexts::cancelled));
                return std::nullopt;
            }
            const AttachedRun attached(control);
            // A cancel during this call makes it throw; the guard detaches first, then the handler
            // below reports the runtime's code, not kCancelled.
            values = m_session->Run(
                runOptions, inputNames.data(), inputValues.data(), inputValues.size(), outputs.data(), outputs.size());
        }

        Tensors result;
        // Outputs come back in the order the names were requested, so the index pairs each value
        // with its name.
        for (std::size_t i = 0; i < values.size() && i < outputNames.size(); ++i) {
            const Ort::Value &value = values[i];
            // Sequences and maps have no single element buffer to copy. One such output fails the
            // whole run, and outputs already copied are dropped.
            if (!value.IsTensor()) {
                report(error,
                    ZelmoraORTError(ZelmoraORTError::kUnsupportedOutputType, ZelmoraORTTexts::unsupportedOutputType));
                return std::nullopt;
            }
            const Ort::TensorTypeAndShapeInfo info = value.GetTensorTypeAndShapeInfo();
            const std::size_t count = info.GetElementCount();
            switch (info.GetElementType()) {
            case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT:
                result.insert_or_assign(outputNames[i], copyOutput<float>(value, count, info.GetShape()));
                break;
            case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64:
                result.insert_or_assign(outputNames[i], copyOutput<std::int64_t>(value, count, info.GetShape()));
                break;
            // Only the two element types that the tensor class can describe are accepted; a double
            // output, for example, ends here.
            default:
                report(error,
                    ZelmoraORTError(ZelmoraORTError::kUnsupportedOutputType, ZelmoraORTTexts::unsupportedOutputType));
                return std::nullopt;
            }
        }
        return result;
    } catch (const Ort::Exception &exception) {
        report(error, runtimeError(exception));
    } catch (const std::exception &exception) {
        report(error, ZelmoraORTError(ZelmoraORTError::kGeneric, exception.what()));
    }
    return std::nullopt;
}
