#!/usr/bin/env python3
"""Writes a tiny GGUF writing model whose greedy reply to any chat is fixed.

Usage: tinymodel.py GGUF_PY_FOLDER OUT.gguf [--endless]

--endless writes a model whose reply never ends by itself: after "Tiny model reply." it goes on
with " model reply." until the request's token limit, so a reply streams for as long as a test
needs to stop it in the middle.

A llama-architecture model of one block in which every weight but the norms is zero, so each
position's hidden state is its token's embedding. Embeddings are one-hot and the output matrix
maps each token to one successor: after the chat template's last token the model walks a fixed
chain of tokens and ends with the end-of-sequence token. The vocabulary has the 256 byte tokens,
so any text tokenizes. About 1 MiB; it loads in well under a second.
"""

import sys

import numpy as np

sys.path.insert(0, sys.argv[1])
import gguf  # noqa: E402

REPLY = ["Tiny", "\u2581model", "\u2581reply", "."]  # "Tiny model reply."

specials = ["<unk>", "<s>", "</s>", "<|user|>", "<|assistant|>", "<|end|>"]
UNKNOWN, BOS, EOS, USER, ASSISTANT, END = range(len(specials))
tokens = specials + [f"<0x{b:02X}>" for b in range(256)] + REPLY
types = [gguf.TokenType.UNKNOWN] + [gguf.TokenType.CONTROL] * 5 + [gguf.TokenType.BYTE] * 256 + \
    [gguf.TokenType.NORMAL] * len(REPLY)
vocab = len(tokens)
embd = 288  # one dimension per token, padded to a multiple of the head size
heads = 4
context = 16384

successor = {ASSISTANT: tokens.index(REPLY[0])}
for a, b in zip(REPLY, REPLY[1:]):
    successor[tokens.index(a)] = tokens.index(b)
endless = sys.argv[3:] == ["--endless"]
successor[tokens.index(REPLY[-1])] = tokens.index(REPLY[1]) if endless else EOS

writer = gguf.GGUFWriter(sys.argv[2], "llama")
writer.add_name("velmora-tiny-endless" if endless else "velmora-tiny")
writer.add_context_length(context)
writer.add_embedding_length(embd)
writer.add_block_count(1)
writer.add_feed_forward_length(32)
writer.add_head_count(heads)
writer.add_head_count_kv(heads)
writer.add_rope_dimension_count(embd // heads)
writer.add_layer_norm_rms_eps(1e-5)
writer.add_file_type(gguf.LlamaFileType.ALL_F32)
writer.add_tokenizer_model("llama")
writer.add_token_list(tokens)
writer.add_token_scores([0.0] * vocab)
writer.add_token_types(types)
writer.add_bos_token_id(BOS)
writer.add_eos_token_id(EOS)
writer.add_unk_token_id(UNKNOWN)
writer.add_add_bos_token(False)
writer.add_add_eos_token(False)
writer.add_chat_template(
    "{% for m in messages %}<|user|>{{ m['content'] }}<|end|>{% endfor %}"
    "{% if add_generation_prompt %}<|assistant|>{% endif %}")

f32 = np.float32
embedding = np.zeros((vocab, embd), f32)
embedding[np.arange(vocab), np.arange(vocab)] = 1
output = np.zeros((vocab, embd), f32)
for token, following in successor.items():
    output[following, token] = 10
writer.add_tensor("token_embd.weight", embedding)
writer.add_tensor("output_norm.weight", np.ones(embd, f32))
writer.add_tensor("output.weight", output)
writer.add_tensor("blk.0.attn_norm.weight", np.ones(embd, f32))
for name in ("attn_q", "attn_k", "attn_v", "attn_output"):
    writer.add_tensor(f"blk.0.{name}.weight", np.zeros((embd, embd), f32))
writer.add_tensor("blk.0.ffn_norm.weight", np.ones(embd, f32))
writer.add_tensor("blk.0.ffn_gate.weight", np.zeros((32, embd), f32))
writer.add_tensor("blk.0.ffn_up.weight", np.zeros((32, embd), f32))
writer.add_tensor("blk.0.ffn_down.weight", np.zeros((embd, 32), f32))

writer.write_header_to_file()
writer.write_kv_data_to_file()
writer.write_tensors_to_file()
writer.close()
