#pragma once

// Messages of the inference wrapper's errors. The cancelled text is the recogniser's, shared by both engines.
namespace ZelmoraORTTexts {
inline constexpr char notInitialized[] = "ORT session is not initialized.";
inline constexpr char floatInputTooSmall[] = "Input float tensor buffer too small.";
inline constexpr char int64InputTooSmall[] = "Input int64 tensor buffer too small.";
inline constexpr char cancelled[] = "Тану тоқтатылды.";
inline constexpr char unsupportedOutputType[] = "Unsupported ONNX output tensor type.";
inline constexpr char runtimeErrorWithoutText[] = "ONNX Runtime error";
} // namespace ZelmoraORTTexts
