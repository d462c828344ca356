#include "platform/linux/renderer.h"

#include <algorithm>

#include "platform/linux/gpu_formats.h"
#include "util/log.h"

namespace duve::linux_platform {
namespace {

// Two triangles covering the unit square.
constexpr float kUnitVertices[12] = {0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1};

RecordLayout layout_of(PipelineKind kind) {
  switch (kind) {
    case PipelineKind::PathsRasterization:
      return path_rasterization_layout();
    case PipelineKind::PathSprites:
      return path_sprite_layout();
    case PipelineKind::Shadows:
      return shadow_layout();
    case PipelineKind::Quads:
    case PipelineKind::TransparentHoles:
      return quad_layout();
    case PipelineKind::Underlines:
      return underline_layout();
    case PipelineKind::MonochromeSprites:
      return monochrome_sprite_layout();
    case PipelineKind::PolychromeSprites:
      return polychrome_sprite_layout();
    case PipelineKind::Surfaces:
      return surface_layout();
  }
  return quad_layout();
}

GLenum gl_type(AttributeType type) {
  switch (type) {
    case AttributeType::Float:
      return GL_FLOAT;
    case AttributeType::Int:
      return GL_INT;
    case AttributeType::Uint:
      return GL_UNSIGNED_INT;
  }
  return GL_FLOAT;
}

const void* byte_offset(size_t offset) { return reinterpret_cast<const void*>(offset); }

}  // namespace

GlRenderer::GlRenderer(const GlApi& gl, const GlCapabilities& caps, std::shared_ptr<InstanceBufferPool> pool)
    : gl_(gl),
      caps_(caps),
      pool_(std::move(pool)),
      atlas_(std::make_shared<GlAtlas>(caps.max_texture_size)),
      path_sample_count_(std::min(4, caps.max_samples)) {}

util::Result<std::unique_ptr<GlRenderer>> GlRenderer::create(const GlApi& gl, const GlCapabilities& caps,
                                                             std::shared_ptr<InstanceBufferPool> pool) {
  std::unique_ptr<GlRenderer> self(new GlRenderer(gl, caps, std::move(pool)));
  for (size_t i = 0; i < kPipelineCount; ++i) {
    self->pipelines_[i] = QZ_TRY(build_pipeline(gl, caps, kPipelineDescriptors[i]));
  }

  gl.GenBuffers(1, &self->unit_vertices_);
  gl.BindBuffer(GL_ARRAY_BUFFER, self->unit_vertices_);
  gl.BufferData(GL_ARRAY_BUFFER, sizeof(kUnitVertices), kUnitVertices, GL_STATIC_DRAW);
  gl.GenBuffers(1, &self->instance_buffer_);

  // Each pipeline's vertex array knows its attributes and their divisors; the
  // record pointers are set per draw, at the batch's offset.
  gl.GenVertexArrays(static_cast<GLsizei>(kPipelineCount), self->vertex_arrays_.data());
  for (size_t i = 0; i < kPipelineCount; ++i) {
    const auto kind = static_cast<PipelineKind>(i);
    const RecordLayout layout = layout_of(kind);
    gl.BindVertexArray(self->vertex_arrays_[i]);
    if (layout.per_instance) {
      gl.BindBuffer(GL_ARRAY_BUFFER, self->unit_vertices_);
      gl.EnableVertexAttribArray(kUnitVertexLocation);
      gl.VertexAttribPointer(kUnitVertexLocation, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    for (const VertexAttribute& attribute : layout.attributes) {
      gl.EnableVertexAttribArray(attribute.location);
      gl.VertexAttribDivisor(attribute.location, layout.per_instance ? 1 : 0);
    }
  }
  gl.BindVertexArray(0);
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  return self;
}

GlRenderer::~GlRenderer() {
  atlas_->release_gl(gl_);
  delete_path_textures();
  if (surface_textures_[0] != 0) gl_.DeleteTextures(2, surface_textures_);
  gl_.DeleteVertexArrays(static_cast<GLsizei>(kPipelineCount), vertex_arrays_.data());
  gl_.DeleteBuffers(1, &unit_vertices_);
  gl_.DeleteBuffers(1, &instance_buffer_);
  for (const Pipeline& pipeline : pipelines_) gl_.DeleteProgram(pipeline.program);
}

void GlRenderer::delete_path_textures() {
  if (path_framebuffer_ != 0) gl_.DeleteFramebuffers(1, &path_framebuffer_);
  if (path_texture_ != 0) gl_.DeleteTextures(1, &path_texture_);
  if (path_msaa_framebuffer_ != 0) gl_.DeleteFramebuffers(1, &path_msaa_framebuffer_);
  if (path_msaa_renderbuffer_ != 0) gl_.DeleteRenderbuffers(1, &path_msaa_renderbuffer_);
  path_framebuffer_ = path_texture_ = path_msaa_framebuffer_ = path_msaa_renderbuffer_ = 0;
}

void GlRenderer::update_drawable_size(Size<DevicePixels> size) {
  drawable_size_ = size;
  delete_path_textures();
  const GLsizei width = size.width.value;
  const GLsizei height = size.height.value;
  if (width < 1 || height < 1) return;

  gl_.GenTextures(1, &path_texture_);
  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.BindTexture(GL_TEXTURE_2D, path_texture_);
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl_.BindTexture(GL_TEXTURE_2D, 0);
  gl_.GenFramebuffers(1, &path_framebuffer_);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, path_framebuffer_);
  gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, path_texture_, 0);

  if (path_sample_count_ >= 2) {
    gl_.GenRenderbuffers(1, &path_msaa_renderbuffer_);
    gl_.BindRenderbuffer(GL_RENDERBUFFER, path_msaa_renderbuffer_);
    gl_.RenderbufferStorageMultisample(GL_RENDERBUFFER, path_sample_count_, GL_RGBA8, width, height);
    gl_.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl_.GenFramebuffers(1, &path_msaa_framebuffer_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, path_msaa_framebuffer_);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, path_msaa_renderbuffer_);
  }
  gl_.BindFramebuffer(GL_FRAMEBUFFER, target_framebuffer_);
}

bool GlRenderer::draw(const Scene& scene) {
  atlas_->flush(gl_);
  for (;;) {
    InstanceBuffer buffer = pool_->acquire();
    if (prepare_frame(scene, {buffer.bytes.get(), buffer.size}, has_paths_texture(), plan_)) {
      submit(plan_, buffer);
      pool_->release(std::move(buffer));
      return true;
    }
    QZ_ERROR("failed to render: {}. retrying with larger instance buffer size", scene_too_large_message(scene));
    // The attempt's buffer is freed with `buffer`; after growth the pool only
    // hands out blocks of the new size.
    std::optional<size_t> grown = pool_->grow();
    if (!grown) {
      QZ_ERROR("instance buffer size grew too large: {}", pool_->buffer_size());
      return false;
    }
    QZ_INFO("increased instance buffer size to {}", *grown);
  }
}

void GlRenderer::bind_target() {
  gl_.BindFramebuffer(GL_FRAMEBUFFER, target_framebuffer_);
  gl_.Viewport(0, 0, drawable_size_.width.value, drawable_size_.height.value);
}

void GlRenderer::submit(const FramePlan& plan, const InstanceBuffer& buffer) {
  gl_.BindBuffer(GL_ARRAY_BUFFER, instance_buffer_);
  // A fresh store each frame, so the upload never waits for the last frame.
  gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(plan.bytes_used), buffer.bytes.get(), GL_STREAM_DRAW);

  bind_target();
  gl_.ClearColor(0.0f, 0.0f, 0.0f, opaque_ ? 1.0f : 0.0f);
  gl_.Clear(GL_COLOR_BUFFER_BIT);
  for (const DrawCall& call : plan.calls) draw_call(call);

  gl_.BindVertexArray(0);
  gl_.UseProgram(0);
  gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
  gl_.Disable(GL_BLEND);
  for (GLenum i = 0; i < 4; ++i) gl_.Disable(GL_CLIP_DISTANCE0 + i);
  clip_distances_enabled_ = false;
}

void GlRenderer::use_pipeline(PipelineKind kind) {
  const Pipeline& pipeline = pipelines_[static_cast<size_t>(kind)];
  gl_.UseProgram(pipeline.program);
  gl_.Uniform2i(pipeline.viewport_size, drawable_size_.width.value, drawable_size_.height.value);
  apply_blending(gl_, pipeline.descriptor.blending);
  const bool clip = pipeline.descriptor.clips && caps_.clip_distances;
  if (clip != clip_distances_enabled_) {
    for (GLenum i = 0; i < 4; ++i) clip ? gl_.Enable(GL_CLIP_DISTANCE0 + i) : gl_.Disable(GL_CLIP_DISTANCE0 + i);
    clip_distances_enabled_ = clip;
  }
  gl_.BindVertexArray(vertex_arrays_[static_cast<size_t>(kind)]);
}

void GlRenderer::bind_records(PipelineKind kind, size_t offset) {
  const RecordLayout layout = layout_of(kind);
  gl_.BindBuffer(GL_ARRAY_BUFFER, instance_buffer_);
  const auto stride = static_cast<GLsizei>(layout.stride);
  for (const VertexAttribute& a : layout.attributes) {
    if (a.type == AttributeType::Float) {
      gl_.VertexAttribPointer(a.location, a.components, GL_FLOAT, GL_FALSE, stride, byte_offset(offset + a.offset));
    } else {
      gl_.VertexAttribIPointer(a.location, a.components, gl_type(a.type), stride, byte_offset(offset + a.offset));
    }
  }
}

void GlRenderer::draw_call(const DrawCall& call) {
  switch (call.pipeline) {
    case PipelineKind::PathsRasterization:
      rasterize_paths(call);
      return;
    case PipelineKind::Surfaces:
      draw_surface(call);
      return;
    case PipelineKind::PathSprites:
      use_pipeline(call.pipeline);
      gl_.ActiveTexture(GL_TEXTURE0 + kAtlasTextureUnit);
      gl_.BindTexture(GL_TEXTURE_2D, path_texture_);
      break;
    case PipelineKind::MonochromeSprites:
    case PipelineKind::PolychromeSprites: {
      use_pipeline(call.pipeline);
      const GlAtlas::GlTexture texture = atlas_->texture(call.texture);
      gl_.Uniform2i(pipelines_[static_cast<size_t>(call.pipeline)].texture_size, texture.size.width.value,
                    texture.size.height.value);
      gl_.ActiveTexture(GL_TEXTURE0 + kAtlasTextureUnit);
      gl_.BindTexture(GL_TEXTURE_2D, texture.name);
      break;
    }
    case PipelineKind::Shadows:
    case PipelineKind::Quads:
    case PipelineKind::TransparentHoles:
    case PipelineKind::Underlines:
      use_pipeline(call.pipeline);
      break;
  }
  bind_records(call.pipeline, call.offset);
  gl_.DrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(call.count));
}

void GlRenderer::rasterize_paths(const DrawCall& call) {
  // Only the batch's region is cleared and resolved: its sprites read
  // nothing else, and a whole multisampled frame per batch is costly.
  const Bounds<DevicePixels> drawable{{}, drawable_size_};
  const Bounds<DevicePixels> region = call.region.intersect(drawable);
  if (region.is_empty()) return;
  // GL counts rows from the bottom.
  const GLint x0 = region.left().value;
  const GLint y0 = drawable_size_.height.value - region.bottom().value;
  const GLint x1 = region.right().value;
  const GLint y1 = drawable_size_.height.value - region.top().value;

  const GLuint framebuffer = path_msaa_framebuffer_ != 0 ? path_msaa_framebuffer_ : path_framebuffer_;
  gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl_.Viewport(0, 0, drawable_size_.width.value, drawable_size_.height.value);
  gl_.Enable(GL_SCISSOR_TEST);
  gl_.Scissor(x0, y0, x1 - x0, y1 - y0);
  gl_.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  gl_.Clear(GL_COLOR_BUFFER_BIT);
  use_pipeline(call.pipeline);
  bind_records(call.pipeline, call.offset);
  gl_.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(call.count));
  gl_.Disable(GL_SCISSOR_TEST);
  if (path_msaa_framebuffer_ != 0) {
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, path_msaa_framebuffer_);
    gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, path_framebuffer_);
    gl_.BlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  bind_target();
}

void GlRenderer::draw_surface(const DrawCall& call) {
  const YCbCrImage& image = *call.surface;
  if (surface_textures_[0] == 0) {
    gl_.GenTextures(2, surface_textures_);
    for (GLuint texture : surface_textures_) {
      gl_.BindTexture(GL_TEXTURE_2D, texture);
      gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
  }
  use_pipeline(call.pipeline);
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl_.ActiveTexture(GL_TEXTURE0 + kAtlasTextureUnit);
  gl_.BindTexture(GL_TEXTURE_2D, surface_textures_[0]);
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, image.width, image.height, 0, GL_RED, GL_UNSIGNED_BYTE, image.luma.data());
  gl_.ActiveTexture(GL_TEXTURE0 + kChromaTextureUnit);
  gl_.BindTexture(GL_TEXTURE_2D, surface_textures_[1]);
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RG8, image.chroma_width(), image.chroma_height(), 0, GL_RG, GL_UNSIGNED_BYTE,
                 image.chroma.data());
  gl_.Uniform2i(pipelines_[static_cast<size_t>(call.pipeline)].texture_size, image.width, image.height);
  bind_records(call.pipeline, call.offset);
  gl_.DrawArraysInstanced(GL_TRIANGLES, 0, 6, 1);
}

}  // namespace duve::linux_platform
