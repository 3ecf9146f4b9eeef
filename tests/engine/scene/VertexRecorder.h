/*
 * Records what a frame draws so that tests can inspect it afterwards. Each override passes its
 * call to NullRenderer first and then notes it, in calls for geometry and in steps for the order
 * of draws and stencil changes. Beginning a frame clears both lists.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/render/Renderer.h"

// A NullRenderer that also keeps every vertex and the order of stencil calls.
class VertexRecorder : public engine::NullRenderer {
 public:
  struct Call {
    std::vector<engine::Vertex> vertices;
    std::vector<uint16_t> indices;
    const engine::Texture* texture = nullptr;
  };

  void beginFrame(const engine::Size& size) override {
    NullRenderer::beginFrame(size);
    calls.clear();
    steps.clear();
  }
  void drawTriangles(const engine::Texture* texture, const engine::Vertex* vertices, size_t count,
                     const uint16_t* indices, size_t indexCount, engine::BlendMode blend) override {
    NullRenderer::drawTriangles(texture, vertices, count, indices, indexCount, blend);
    // Copies both arrays, so the record does not depend on the caller's buffers; the texture stays
    // a borrowed pointer.
    calls.push_back({{vertices, vertices + count}, {indices, indices + indexCount}, texture});
    steps.push_back("draw");
  }
  void beginStencilMask(float threshold) override {
    NullRenderer::beginStencilMask(threshold);
    // Five characters keep three decimals: 0.5 becomes "mask 0.500".
    steps.push_back("mask " + std::to_string(threshold).substr(0, 5));
  }
  void beginStencilContent(bool inverted) override {
    NullRenderer::beginStencilContent(inverted);
    steps.push_back(inverted ? "content inverted" : "content");
  }
  void endStencil() override {
    NullRenderer::endStencil();
    steps.push_back("end");
  }

  std::vector<Call> calls;
  std::vector<std::string> steps;
};
