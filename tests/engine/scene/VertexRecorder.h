/*
 * Copies what a frame hands the renderer, so a test can check vertices, indices and the order of
 * masks, content and draws once the frame is over. Each execute replaces the record of the one
 * before, so read it before the next frame.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/render/Renderer.h"

// A NullRenderer that also keeps every batch's vertices and the order of the frame's steps.
class VertexRecorder : public engine::NullRenderer {
 public:
  struct Call {
    std::vector<engine::Vertex> vertices;
    std::vector<uint16_t> indices;
    const engine::Texture* texture = nullptr;
  };

  std::vector<Call> calls;
  std::vector<std::string> steps;

 protected:
  void execute(const engine::DrawList& frame, const engine::DrawList& previous) override {
    NullRenderer::execute(frame, previous);
    calls.clear();
    steps.clear();
    using Op = engine::DrawList::Op;
    for (const engine::DrawList::Command& c : frame.commands()) {
      switch (c.op) {
        case Op::Draw: {
          const engine::Vertex* v = frame.vertexData() + c.vertexStart;
          const uint16_t* i = frame.indexData() + c.indexStart;
          // The ranges are copied out of the list; the texture stays a bare pointer, not owned
          // here.
          calls.push_back({{v, v + c.vertexCount}, {i, i + c.indexCount}, c.source.texture});
          steps.push_back("draw");
          break;
        }
        case Op::MaskBegin:
          // Six decimals cut to five characters: a threshold of 0.5 reads "mask 0.500".
          steps.push_back("mask " + std::to_string(c.threshold).substr(0, 5));
          break;
        case Op::ContentBegin:
          steps.push_back(c.inverted ? "content inverted" : "content");
          break;
        case Op::ClipEnd:
          steps.push_back("end");
          break;
      }
    }
  }
};
