"""The voice's audio front: sample rate, framing, mel filters and the log-mel that training and measuring share."""
import numpy as np

SAMPLE_RATE = 22050
HOP = 256
N_FFT = 1024
MELS = 80
F_MAX = 11025.0
FLOOR = 1e-5
VOICES = ["kk", "kk+f3"]
SPEAKERS = ["Ерлан", "Айгүл"]


def hz_to_mel(f):
    return 2595.0 * np.log10(1.0 + np.asarray(f, dtype=np.float64) / 700.0)


def mel_to_hz(m):
    return 700.0 * (10.0 ** (np.asarray(m, dtype=np.float64) / 2595.0) - 1.0)


def mel_basis():
    """[MELS, N_FFT / 2 + 1] triangular filters, area-normalised."""
    bins = N_FFT // 2 + 1
    freqs = np.linspace(0, SAMPLE_RATE / 2, bins)
    points = mel_to_hz(np.linspace(hz_to_mel(0.0), hz_to_mel(F_MAX), MELS + 2))
    basis = np.zeros((MELS, bins))
    for m in range(MELS):
        lo, mid, hi = points[m], points[m + 1], points[m + 2]
        rise = (freqs - lo) / (mid - lo)
        fall = (hi - freqs) / (hi - mid)
        basis[m] = np.maximum(0, np.minimum(rise, fall)) * 2.0 / (hi - lo)
    return basis.astype(np.float32)


def window():
    n = np.arange(N_FFT)
    return (0.5 - 0.5 * np.cos(2 * np.pi * n / N_FFT)).astype(np.float32)  # periodic Hann


def magnitudes(audio):
    """[frames, bins] with frames = len(audio) // HOP: frame t covers samples t*HOP - 384 .. t*HOP + 640."""
    frames = len(audio) // HOP
    pad = (N_FFT - HOP) // 2
    padded = np.concatenate([np.zeros(pad, np.float32), audio[: frames * HOP].astype(np.float32),
                             np.zeros(pad, np.float32)])
    index = np.arange(N_FFT)[None, :] + HOP * np.arange(frames)[:, None]
    return np.abs(np.fft.rfft(padded[index] * window()[None, :], axis=1)).astype(np.float32)


_BASIS = None


def log_mel(audio):
    global _BASIS
    if _BASIS is None:
        _BASIS = mel_basis()
    return np.log(np.maximum(magnitudes(audio) @ _BASIS.T, FLOOR)).astype(np.float32)
