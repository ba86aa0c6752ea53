"""The voice's front end: phoneme encoder, duration predictor and a decoder to the normalised 80-mel prior."""
import torch
from torch import nn

VOCAB = 86
STRESS_CODES = 4
WIDTH = 128
MELS = 80
MAX_LOG_DURATION = 4.0  # about 54 frames per token at most


class ConvBlock(nn.Module):
    def __init__(self, width, kernel, dilation):
        super().__init__()
        self.norm = nn.LayerNorm(width)
        self.conv = nn.Conv1d(width, width, kernel, padding=dilation * (kernel // 2), dilation=dilation)
        self.drop = nn.Dropout(0.1)

    def forward(self, x, mask):  # x [B, L, W], mask [B, L, 1]
        y = self.conv(self.norm(x).transpose(1, 2)).transpose(1, 2)
        return (x + self.drop(torch.relu(y))) * mask


class FrontEnd(nn.Module):
    def __init__(self, speakers):
        super().__init__()
        self.tokens = nn.Embedding(VOCAB, WIDTH)
        self.stress = nn.Embedding(STRESS_CODES, WIDTH)
        self.speakers = nn.Embedding(speakers, WIDTH)
        self.encoder = nn.ModuleList([ConvBlock(WIDTH, 5, d) for d in (1, 2, 4, 1)])
        self.duration = nn.ModuleList([ConvBlock(WIDTH, 3, 1) for _ in range(2)])
        self.duration_out = nn.Linear(WIDTH, 1)
        self.position = nn.Linear(3, WIDTH)
        self.frame_speaker = nn.Embedding(speakers, WIDTH)
        self.decoder = nn.ModuleList([ConvBlock(WIDTH, 5, d) for d in (1, 2, 4, 1)])
        self.out_norm = nn.LayerNorm(WIDTH)
        self.out = nn.Linear(WIDTH, MELS)

    def encode(self, tokens, stress, speaker, token_mask):
        x = self.tokens(tokens) + self.stress(stress.clamp(0, STRESS_CODES - 1)) + self.speakers(speaker)[:, None, :]
        x = x * token_mask
        for block in self.encoder:
            x = block(x, token_mask)
        d = x
        for block in self.duration:
            d = block(d, token_mask)
        log_duration = self.duration_out(d).squeeze(-1)  # predicts log(1 + frames)
        return x, log_duration

    def decode(self, hidden, durations, speaker, frames):
        """hidden [B, N, W], durations int [B, N], frames: a 1-D arange of the frame indices."""
        ends = torch.cumsum(durations, dim=1)  # [B, N]
        index = (frames[None, :, None] >= ends[:, None, :]).sum(-1)  # [B, T]
        index = torch.clamp(index, max=durations.shape[1] - 1)
        per_frame = torch.gather(hidden, 1, index[:, :, None].expand(-1, -1, hidden.shape[2]))
        length = torch.gather(durations, 1, index).to(hidden.dtype).clamp(min=1)
        start = torch.gather(ends, 1, index).to(hidden.dtype) - length
        fraction = (frames[None, :].to(hidden.dtype) - start + 0.5) / length
        features = torch.stack([fraction, 1 - fraction, torch.log1p(length) / 4], dim=-1)
        frame_mask = (frames[None, :] < ends[:, -1:]).to(hidden.dtype)[:, :, None]
        x = (per_frame + self.position(features) + self.frame_speaker(speaker)[:, None, :]) * frame_mask
        for block in self.decoder:
            x = block(x, frame_mask)
        return self.out(self.out_norm(x)) * frame_mask, frame_mask


class ExportedFrontEnd(nn.Module):
    """The archive's front end graph: tokens, stress [1, N]; voice [1]; speed [1] -> the engine's six outputs."""

    def __init__(self, model):
        super().__init__()
        self.model = model

    def forward(self, tokens, stress, voice, speed):
        token_mask = torch.ones_like(tokens, dtype=torch.float32)[:, :, None]
        hidden, log_duration = self.model.encode(tokens, stress, voice, token_mask)
        frames_float = (torch.exp(log_duration.clamp(0, MAX_LOG_DURATION)) - 1) / speed
        ends = torch.round(torch.cumsum(frames_float, dim=1))
        first = torch.clamp(ends[:, :1], min=1)
        ends = torch.maximum(ends, first)
        durations = torch.cat([first, ends[:, 1:] - ends[:, :-1]], dim=1).to(torch.int64)
        total = ends[0, -1].to(torch.int64)
        frames = torch.arange(total)
        prior, _ = self.model.decode(hidden, durations, voice, frames)
        cond = prior[:, :, :4]
        spk = self.model.speakers(voice)
        return cond, torch.zeros_like(cond), spk, torch.zeros_like(spk), prior, durations
