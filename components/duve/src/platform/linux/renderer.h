#pragma once
// Draws a window's frames with OpenGL 3.3 core or OpenGL ES 3.0. Each frame's
// scene is walked in batches of one primitive kind: the records go into one
// instance buffer (a single upload per frame), and each batch is one
// instanced draw of the unit square with the pipeline of its kind; paths are
// rasterised into a multisampled texture first and then copied onto the
// frame; content masks clip in the rasteriser.
//
//   auto renderer = QZ_TRY(GlRenderer::create(gl, caps, pool));
//   renderer->update_drawable_size({device_px(w), device_px(h)});
//   renderer->draw(scene);   // into the target framebuffer (0: the window's)
//
// One renderer per window, on the thread and with the GL context it was
// created with (current whenever it is called, its destructor included). The
// atlas it shares with the window needs no context (see atlas.h).

#include <array>
#include <memory>

#include "duve/scene.h"
#include "platform/linux/atlas.h"
#include "platform/linux/gl_api.h"
#include "platform/linux/instance_buffer_pool.h"
#include "platform/linux/renderer_frame.h"
#include "platform/linux/shaders.h"
#include "util/error.h"

namespace duve::linux_platform {

class GlRenderer {
 public:
  // Builds the nine pipelines, the unit square and the atlas. Fails when a
  // shader does not compile or link on this context.
  static util::Result<std::unique_ptr<GlRenderer>> create(const GlApi& gl, const GlCapabilities& caps,
                                                          std::shared_ptr<InstanceBufferPool> pool);

  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;
  ~GlRenderer();

  // The size of the target in device pixels; the paths textures follow it
  // and exist only while both sides are at least 1.
  void update_drawable_size(Size<DevicePixels> size);
  Size<DevicePixels> drawable_size() const { return drawable_size_; }

  // Opaque targets clear to opaque black, others to transparent black.
  void set_opaque(bool opaque) { opaque_ = opaque; }
  // The framebuffer frames are drawn into: 0 (the default) for a window.
  void set_target_framebuffer(GLuint framebuffer) { target_framebuffer_ = framebuffer; }

  // Draws one finished scene into the target. When its instance data does not
  // fit, the shared pool's buffer size doubles and the frame is prepared
  // again, up to the pool's limit; past it the frame is abandoned and false
  // returned (nothing should be presented).
  bool draw(const Scene& scene);

  std::shared_ptr<PlatformAtlas> sprite_atlas() const { return atlas_; }
  const std::shared_ptr<GlAtlas>& atlas() const { return atlas_; }
  const std::shared_ptr<InstanceBufferPool>& instance_buffer_pool() const { return pool_; }
  // Whether paths are rasterised through a multisampled texture.
  bool has_multisampled_paths() const { return path_msaa_framebuffer_ != 0; }
  bool has_paths_texture() const { return path_framebuffer_ != 0; }

 private:
  GlRenderer(const GlApi& gl, const GlCapabilities& caps, std::shared_ptr<InstanceBufferPool> pool);

  void submit(const FramePlan& plan, const InstanceBuffer& buffer);
  void use_pipeline(PipelineKind kind);
  void bind_records(PipelineKind kind, size_t offset);
  void draw_call(const DrawCall& call);
  void rasterize_paths(const DrawCall& call);
  void draw_surface(const DrawCall& call);
  void bind_target();
  void delete_path_textures();

  GlApi gl_;
  GlCapabilities caps_;
  std::shared_ptr<InstanceBufferPool> pool_;
  std::shared_ptr<GlAtlas> atlas_;
  std::array<Pipeline, kPipelineCount> pipelines_{};
  std::array<GLuint, kPipelineCount> vertex_arrays_{};
  GLuint unit_vertices_ = 0;
  GLuint instance_buffer_ = 0;

  Size<DevicePixels> drawable_size_;
  bool opaque_ = true;
  GLuint target_framebuffer_ = 0;

  GLuint path_texture_ = 0;
  GLuint path_framebuffer_ = 0;
  GLuint path_msaa_renderbuffer_ = 0;
  GLuint path_msaa_framebuffer_ = 0;
  int32_t path_sample_count_ = 4;

  GLuint surface_textures_[2] = {0, 0};
  bool clip_distances_enabled_ = false;
  FramePlan plan_;
};

}  // namespace duve::linux_platform
