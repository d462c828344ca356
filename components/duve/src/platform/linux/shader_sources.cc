#include "platform/linux/shader_sources.h"

#include <array>

namespace duve::linux_platform {

// All positions are device pixels with the origin at the top left and y
// growing downwards, as in the scene. Fragment shaders get theirs from
// `pixel_position()`, which flips GL's bottom-left window coordinates.
const std::string_view kCommon = R"glsl(
const float PI = 3.1415926535897932;

float saturate(float x) { return clamp(x, 0.0, 1.0); }

vec4 hsla_to_rgba(vec4 hsla) {
  float h = hsla.x * 6.0;
  float s = hsla.y;
  float l = hsla.z;
  float c = (1.0 - abs(2.0 * l - 1.0)) * s;
  float x = c * (1.0 - abs(mod(h, 2.0) - 1.0));
  float m = l - c / 2.0;
  vec3 rgb;
  if (h >= 0.0 && h < 1.0) {
    rgb = vec3(c, x, 0.0);
  } else if (h >= 1.0 && h < 2.0) {
    rgb = vec3(x, c, 0.0);
  } else if (h >= 2.0 && h < 3.0) {
    rgb = vec3(0.0, c, x);
  } else if (h >= 3.0 && h < 4.0) {
    rgb = vec3(0.0, x, c);
  } else if (h >= 4.0 && h < 5.0) {
    rgb = vec3(x, 0.0, c);
  } else {
    rgb = vec3(c, 0.0, x);
  }
  return vec4(rgb + m, hsla.w);
}

vec3 srgb_to_linear(vec3 c) { return pow(c, vec3(2.2)); }
vec3 linear_to_srgb(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }

vec4 srgb_to_oklab(vec4 color) {
  vec3 c = srgb_to_linear(color.rgb);
  vec3 lms = vec3(0.4122214708 * c.r + 0.5363325363 * c.g + 0.0514459929 * c.b,
                  0.2119034982 * c.r + 0.6806995451 * c.g + 0.1073969566 * c.b,
                  0.0883024619 * c.r + 0.2817188376 * c.g + 0.6299787005 * c.b);
  vec3 r = pow(max(lms, vec3(0.0)), vec3(1.0 / 3.0));
  return vec4(0.2104542553 * r.x + 0.7936177850 * r.y - 0.0040720468 * r.z,
              1.9779984951 * r.x - 2.4285922050 * r.y + 0.4505937099 * r.z,
              0.0259040371 * r.x + 0.7827717662 * r.y - 0.8086757660 * r.z, color.a);
}

vec4 oklab_to_srgb(vec4 lab) {
  vec3 r = vec3(lab.x + 0.3963377774 * lab.y + 0.2158037573 * lab.z,
                lab.x - 0.1055613458 * lab.y - 0.0638541728 * lab.z,
                lab.x - 0.0894841775 * lab.y - 1.2914855480 * lab.z);
  vec3 lms = r * r * r;
  vec3 c = vec3(4.0767416621 * lms.x - 3.3077115913 * lms.y + 0.2309699292 * lms.z,
                -1.2684380046 * lms.x + 2.6097574011 * lms.y - 0.3413193965 * lms.z,
                -0.0041960863 * lms.x - 0.7034186147 * lms.y + 1.7076147010 * lms.z);
  return vec4(linear_to_srgb(c), lab.a);
}

// A background as the vertex stage prepared it: colours already RGBA (gradient
// stops in Oklab when the colour space asks for it).
struct Fill {
  uint tag;
  uint color_space;
  vec4 solid;
  float param;
  vec4 color0;
  vec4 color1;
  vec2 stops;
};

vec4 fill_color(Fill fill, vec2 pixel, vec4 bounds) {
  vec2 size = bounds.zw;
  if (fill.tag == 1u) {
    float angle = radians(mod(fill.param, 360.0) - 90.0);
    vec2 direction = vec2(cos(angle), sin(angle));
    if (size.x > size.y) {
      direction.y *= size.y / size.x;
    } else {
      direction.x *= size.x / size.y;
    }
    vec2 center = bounds.xy + size / 2.0;
    float t = dot(pixel - center, direction) / length(direction);
    if (abs(direction.x) > abs(direction.y)) {
      t = (t + size.x / 2.0) / size.x;
    } else {
      t = (t + size.y / 2.0) / size.y;
    }
    t = saturate((t - fill.stops.x) / (fill.stops.y - fill.stops.x));
    vec4 color = mix(fill.color0, fill.color1, t);
    return fill.color_space == 1u ? oklab_to_srgb(color) : color;
  }
  if (fill.tag == 2u) {
    float stripe = fill.param / 65535.0 / 255.0;
    float gap = mod(fill.param, 65535.0) / 255.0;
    float pitch = stripe + gap;
    float sin45 = sin(PI / 4.0);
    float cos45 = cos(PI / 4.0);
    float period = pitch * sin45;
    vec2 relative = pixel - bounds.xy;
    float rotated_x = relative.x * cos45 + relative.y * sin45;
    float r = mod(rotated_x, period);
    float distance = min(r, period - r) - period * (stripe / pitch) / 2.0;
    return vec4(fill.solid.rgb, fill.solid.a * saturate(0.5 - distance));
  }
  if (fill.tag == 3u) {
    float intensity = fill.param / 65535.0 / 255.0;
    float cell_size = mod(fill.param, 65535.0) / 255.0;
    vec2 cell = floor(pixel / max(cell_size, 1.0));
    vec3 q = fract(vec3(cell.x, cell.y, cell.x) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    float noise = fract((q.x + q.y) * q.z);
    float grain = (noise - 0.5) * intensity;
    return vec4(clamp(fill.solid.rgb + grain, 0.0, 1.0), fill.solid.a);
  }
  return fill.solid;
}

// Corner radii are (top left, top right, bottom right, bottom left).
float pick_corner_radius(vec2 center_to_point, vec4 radii) {
  if (center_to_point.x < 0.0) {
    return center_to_point.y < 0.0 ? radii.x : radii.w;
  }
  return center_to_point.y < 0.0 ? radii.y : radii.z;
}

// Signed distance to a rounded corner, given the vector from the corner
// circle's centre; negative inside.
float rounded_corner_distance(vec2 corner_to_point, float radius) {
  if (radius == 0.0) return max(corner_to_point.x, corner_to_point.y);
  return length(max(corner_to_point, 0.0)) + min(0.0, max(corner_to_point.x, corner_to_point.y)) - radius;
}

float quad_sdf(vec2 pixel, vec4 bounds, vec4 radii) {
  vec2 half_size = bounds.zw / 2.0;
  vec2 center_to_point = pixel - (bounds.xy + half_size);
  float radius = pick_corner_radius(center_to_point, radii);
  return rounded_corner_distance(abs(center_to_point) - half_size + radius, radius);
}

// `below` with `above` composited over it (straight alpha).
vec4 over(vec4 below, vec4 above) {
  float alpha = above.a + below.a * (1.0 - above.a);
  if (alpha == 0.0) return vec4(0.0);
  vec3 rgb = (above.rgb * above.a + below.rgb * below.a * (1.0 - above.a)) / alpha;
  return vec4(rgb, alpha);
}

vec2 erf_approx(vec2 x) {
  vec2 s = sign(x);
  vec2 a = abs(x);
  vec2 q = 1.0 + (0.278393 + (0.230389 + (0.000972 + 0.078108 * a) * a) * a) * a;
  q *= q;
  return s - s / (q * q);
}

float gaussian(float x, float sigma) {
  return exp(-(x * x) / (2.0 * sigma * sigma)) / (sqrt(2.0 * PI) * sigma);
}

// The blurred coverage of a rounded rectangle's row at height y along x.
float blur_along_x(float x, float y, float sigma, float corner, vec2 half_size) {
  float delta = min(half_size.y - corner - abs(y), 0.0);
  float curved = half_size.x - corner + sqrt(max(0.0, corner * corner - delta * delta));
  vec2 integral = 0.5 + 0.5 * erf_approx((x + vec2(-curved, curved)) * (sqrt(0.5) / sigma));
  return integral.y - integral.x;
}

// Coverage of the dash pattern at t (in periods) for dashes of `dash_length`
// repeating every `period`; `velocity` converts periods to pixels.
float dash_alpha(float t, float period, float dash_length, float velocity) {
  float half_period = period / 2.0;
  float half_length = dash_length / 2.0;
  float centered = mod(t + half_period - half_length, period) - half_period;
  float signed_distance = abs(centered) - half_length;
  return saturate(0.5 - signed_distance / velocity);
}
)glsl";

namespace {

// The vertex stage's side of a fill: converts the record's background into
// flat outputs.
constexpr std::string_view kFillVertex = R"glsl(
flat out uvec2 v_fill_kind;
flat out vec4 v_fill_solid;
flat out float v_fill_param;
flat out vec4 v_fill_color0;
flat out vec4 v_fill_color1;
flat out vec2 v_fill_stops;

void prepare_fill(uvec2 kind, vec4 solid, float param, vec4 color0, float stop0, vec4 color1, float stop1) {
  v_fill_kind = kind;
  v_fill_param = param;
  v_fill_stops = vec2(stop0, stop1);
  v_fill_solid = vec4(0.0);
  v_fill_color0 = vec4(0.0);
  v_fill_color1 = vec4(0.0);
  if (kind.x == 1u) {
    v_fill_color0 = hsla_to_rgba(color0);
    v_fill_color1 = hsla_to_rgba(color1);
    if (kind.y == 1u) {
      v_fill_color0 = srgb_to_oklab(v_fill_color0);
      v_fill_color1 = srgb_to_oklab(v_fill_color1);
    }
  } else {
    v_fill_solid = hsla_to_rgba(solid);
  }
}
)glsl";

constexpr std::string_view kFillFragment = R"glsl(
flat in uvec2 v_fill_kind;
flat in vec4 v_fill_solid;
flat in float v_fill_param;
flat in vec4 v_fill_color0;
flat in vec4 v_fill_color1;
flat in vec2 v_fill_stops;

Fill prepared_fill() {
  return Fill(v_fill_kind.x, v_fill_kind.y, v_fill_solid, v_fill_param, v_fill_color0, v_fill_color1, v_fill_stops);
}
)glsl";

constexpr std::string_view kQuadVertex = R"glsl(
layout(location = 0) in vec2 a_unit_vertex;
layout(location = 1) in uint a_border_style;
layout(location = 2) in vec4 a_bounds;
layout(location = 3) in vec4 a_content_mask;
layout(location = 4) in uvec2 a_fill_kind;
layout(location = 5) in vec4 a_fill_solid;
layout(location = 6) in float a_fill_param;
layout(location = 7) in vec4 a_fill_color0;
layout(location = 8) in float a_fill_stop0;
layout(location = 9) in vec4 a_fill_color1;
layout(location = 10) in float a_fill_stop1;
layout(location = 11) in vec4 a_border_color;
layout(location = 12) in vec4 a_corner_radii;
layout(location = 13) in vec4 a_border_widths;

flat out uint v_border_style;
flat out vec4 v_bounds;
flat out vec4 v_border_color;
flat out vec4 v_corner_radii;
flat out vec4 v_border_widths;

void main() {
  vec2 position = a_unit_vertex * a_bounds.zw + a_bounds.xy;
  gl_Position = to_device_position(position);
  set_clip_distances(content_mask_distances(position, a_content_mask));
  prepare_fill(a_fill_kind, a_fill_solid, a_fill_param, a_fill_color0, a_fill_stop0, a_fill_color1, a_fill_stop1);
  v_border_style = a_border_style;
  v_bounds = a_bounds;
  v_border_color = hsla_to_rgba(a_border_color);
  v_corner_radii = a_corner_radii;
  v_border_widths = a_border_widths;
}
)glsl";

constexpr std::string_view kQuadFragment = R"glsl(
flat in uint v_border_style;
flat in vec4 v_bounds;
flat in vec4 v_border_color;
flat in vec4 v_corner_radii;
flat in vec4 v_border_widths;

// Border widths are (top, right, bottom, left).
void main() {
  clip_fragment();
  vec2 pixel = pixel_position();
  vec4 background = fill_color(prepared_fill(), pixel, v_bounds);
  vec4 radii = v_corner_radii;
  vec4 widths = v_border_widths;
  if (widths == vec4(0.0) && radii == vec4(0.0)) {
    out_color = background;
    return;
  }

  vec2 size = v_bounds.zw;
  vec2 half_size = size / 2.0;
  vec2 point = pixel - v_bounds.xy;
  vec2 center_to_point = point - half_size;
  float radius = pick_corner_radius(center_to_point, radii);
  vec2 reduced = vec2(center_to_point.x < 0.0 ? widths.w : widths.y, center_to_point.y < 0.0 ? widths.x : widths.z);
  // A side without a border counts as slightly negative, so that its outer
  // edge anti-aliases like the others.
  reduced = mix(reduced, vec2(-0.5), equal(reduced, vec2(0.0)));

  vec2 corner_offset = abs(center_to_point) - half_size;
  vec2 corner_to_point = corner_offset + radius;
  bool near_rounded_corner = corner_to_point.x >= 0.0 && corner_to_point.y >= 0.0;
  vec2 inner_corner_to_point = corner_offset + reduced;
  bool beyond_inner_edge = inner_corner_to_point.x > 0.0 || inner_corner_to_point.y > 0.0;
  bool well_inside = inner_corner_to_point.x < -0.5 && inner_corner_to_point.y < -0.5;
  if (well_inside && !near_rounded_corner) {
    out_color = background;
    return;
  }

  float outer = rounded_corner_distance(corner_to_point, radius);
  float inner;
  if (corner_to_point.x <= 0.0 || corner_to_point.y <= 0.0) {
    inner = -max(inner_corner_to_point.x, inner_corner_to_point.y);
  } else if (beyond_inner_edge) {
    inner = -1.0;
  } else if (reduced.x == reduced.y) {
    inner = -(outer + reduced.x);
  } else {
    vec2 ellipse_radii = max(vec2(0.0), vec2(radius) - reduced);
    inner = (length(corner_to_point / ellipse_radii) - 1.0) * (ellipse_radii.x + ellipse_radii.y) * -0.5;
  }

  vec4 color = background;
  if (max(inner, outer) < 0.5) {
    vec4 border = v_border_color;
    if (v_border_style == 1u) {
      const float dash_length = 2.0 / 3.0;
      bool rounded = radii != vec4(0.0);
      float t;
      float velocity;
      float total;
      if (!rounded) {
        bool horizontal = corner_to_point.x < corner_to_point.y;
        float width = horizontal ? max(widths.x, widths.z) : max(widths.y, widths.w);
        velocity = (1.0 / 3.0) / width;
        t = (horizontal ? point.x : point.y) * velocity;
        total = (horizontal ? size.x : size.y) * velocity - dash_length;
      } else {
        float v_top = widths.x == 0.0 ? 0.0 : (1.0 / 3.0) / widths.x;
        float v_right = widths.y == 0.0 ? 0.0 : (1.0 / 3.0) / widths.y;
        float v_bottom = widths.z == 0.0 ? 0.0 : (1.0 / 3.0) / widths.z;
        float v_left = widths.w == 0.0 ? 0.0 : (1.0 / 3.0) / widths.w;
        float v_tl = v_top == 0.0 ? v_left : (v_left == 0.0 ? v_top : min(v_top, v_left));
        float v_tr = v_top == 0.0 ? v_right : (v_right == 0.0 ? v_top : min(v_top, v_right));
        float v_br = v_bottom == 0.0 ? v_right : (v_right == 0.0 ? v_bottom : min(v_bottom, v_right));
        float v_bl = v_bottom == 0.0 ? v_left : (v_left == 0.0 ? v_bottom : min(v_bottom, v_left));
        float s_top = (size.x - radii.x - radii.y) * v_top;
        float s_right = (size.y - radii.y - radii.z) * v_right;
        float s_bottom = (size.x - radii.z - radii.w) * v_bottom;
        float s_left = (size.y - radii.w - radii.x) * v_left;
        float c_tr = radii.y * PI / 2.0 * v_tr;
        float c_br = radii.z * PI / 2.0 * v_br;
        float c_bl = radii.w * PI / 2.0 * v_bl;
        float c_tl = radii.x * PI / 2.0 * v_tl;
        float u_tr = s_top;
        float u_r = u_tr + c_tr;
        float u_br = u_r + s_right;
        float u_b = u_br + c_br;
        float u_bl = u_b + s_bottom;
        float u_l = u_bl + c_bl;
        float u_tl = u_l + s_left;
        total = u_tl + c_tl;
        if (near_rounded_corner) {
          float corner_t = atan(corner_to_point.y, corner_to_point.x) * radius;
          if (center_to_point.x >= 0.0 && center_to_point.y < 0.0) {
            t = u_r - corner_t * v_tr;
            velocity = v_tr;
          } else if (center_to_point.x >= 0.0) {
            t = u_br + corner_t * v_br;
            velocity = v_br;
          } else if (center_to_point.y >= 0.0) {
            t = u_l - corner_t * v_bl;
            velocity = v_bl;
          } else {
            t = u_tl + corner_t * v_tl;
            velocity = v_tl;
          }
        } else if (corner_to_point.x < corner_to_point.y) {
          if (center_to_point.y < 0.0) {
            t = (point.x - radii.x) * v_top;
            velocity = v_top;
          } else {
            t = u_bl - (point.x - radii.w) * v_bottom;
            velocity = v_bottom;
          }
        } else {
          if (center_to_point.x < 0.0) {
            t = u_tl - (point.y - radii.x) * v_left;
            velocity = v_left;
          } else {
            t = u_r + (point.y - radii.y) * v_right;
            velocity = v_right;
          }
        }
      }
      if (total >= 1.0) {
        float period = total / floor(total);
        border.a *= dash_alpha(t, period, dash_length, velocity);
      } else if (!rounded) {
        float gap = total - dash_length;
        if (gap > 0.0) border.a *= dash_alpha(t, dash_length + gap, dash_length, velocity);
      }
    }
    color = mix(background, over(background, border), saturate(0.5 - inner));
  }
  out_color = vec4(color.rgb, color.a * saturate(0.5 - outer));
}
)glsl";

constexpr std::string_view kHoleFragment = R"glsl(
flat in vec4 v_bounds;
flat in vec4 v_corner_radii;

void main() {
  clip_fragment();
  if (quad_sdf(pixel_position(), v_bounds, v_corner_radii) > 0.0) discard;
  out_color = vec4(0.0);
}
)glsl";

constexpr std::string_view kShadowVertex = R"glsl(
layout(location = 0) in vec2 a_unit_vertex;
layout(location = 1) in float a_blur_radius;
layout(location = 2) in vec4 a_bounds;
layout(location = 3) in vec4 a_corner_radii;
layout(location = 4) in vec4 a_content_mask;
layout(location = 5) in vec4 a_color;

flat out float v_blur_radius;
flat out vec4 v_bounds;
flat out vec4 v_corner_radii;
flat out vec4 v_color;

void main() {
  float margin = 3.0 * a_blur_radius;
  vec4 grown = vec4(a_bounds.xy - margin, a_bounds.zw + 2.0 * margin);
  vec2 position = a_unit_vertex * grown.zw + grown.xy;
  gl_Position = to_device_position(position);
  set_clip_distances(content_mask_distances(position, a_content_mask));
  v_blur_radius = a_blur_radius;
  v_bounds = a_bounds;
  v_corner_radii = a_corner_radii;
  v_color = hsla_to_rgba(a_color);
}
)glsl";

constexpr std::string_view kShadowFragment = R"glsl(
flat in float v_blur_radius;
flat in vec4 v_bounds;
flat in vec4 v_corner_radii;
flat in vec4 v_color;

void main() {
  clip_fragment();
  vec2 pixel = pixel_position();
  vec2 half_size = v_bounds.zw / 2.0;
  vec2 point = pixel - (v_bounds.xy + half_size);
  float corner = pick_corner_radius(point, v_corner_radii);
  float alpha;
  if (v_blur_radius == 0.0) {
    alpha = saturate(0.5 - quad_sdf(pixel, v_bounds, v_corner_radii));
  } else {
    // Gaussian along y, sampled at four points, times the exact blur along x.
    float sigma = v_blur_radius;
    float low = point.y - half_size.y;
    float high = point.y + half_size.y;
    float start = clamp(-3.0 * sigma, low, high);
    float end = clamp(3.0 * sigma, low, high);
    float step = (end - start) / 4.0;
    float y = start + step * 0.5;
    alpha = 0.0;
    for (int i = 0; i < 4; i++) {
      alpha += blur_along_x(point.x, point.y - y, sigma, corner, half_size) * gaussian(y, sigma) * step;
      y += step;
    }
  }
  out_color = vec4(v_color.rgb, v_color.a * alpha);
}
)glsl";

constexpr std::string_view kUnderlineVertex = R"glsl(
layout(location = 0) in vec2 a_unit_vertex;
layout(location = 1) in vec4 a_bounds;
layout(location = 2) in vec4 a_content_mask;
layout(location = 3) in vec4 a_color;
layout(location = 4) in float a_thickness;
layout(location = 5) in uint a_wavy;

flat out vec4 v_bounds;
flat out vec4 v_color;
flat out float v_thickness;
flat out uint v_wavy;

void main() {
  vec2 position = a_unit_vertex * a_bounds.zw + a_bounds.xy;
  gl_Position = to_device_position(position);
  set_clip_distances(content_mask_distances(position, a_content_mask));
  v_bounds = a_bounds;
  v_color = hsla_to_rgba(a_color);
  v_thickness = a_thickness;
  v_wavy = a_wavy;
}
)glsl";

constexpr std::string_view kUnderlineFragment = R"glsl(
flat in vec4 v_bounds;
flat in vec4 v_color;
flat in float v_thickness;
flat in uint v_wavy;

const float WAVE_FREQUENCY = 2.0;
const float WAVE_HEIGHT_RATIO = 0.8;

void main() {
  clip_fragment();
  if (v_wavy == 0u) {
    out_color = v_color;
    return;
  }
  float height = v_bounds.w;
  vec2 st = (pixel_position() - v_bounds.xy) / height - vec2(0.0, 0.5);
  float frequency = PI * WAVE_FREQUENCY * v_thickness / height;
  float amplitude = v_thickness * WAVE_HEIGHT_RATIO / height;
  float sine = sin(st.x * frequency) * amplitude;
  float slope = cos(st.x * frequency) * amplitude * frequency;
  float distance = (st.y - sine) / sqrt(1.0 + slope * slope) * height;
  float half_thickness = v_thickness * 0.5;
  float alpha = saturate(0.5 - max(-(distance + half_thickness), distance - half_thickness));
  out_color = vec4(v_color.rgb, v_color.a * alpha);
}
)glsl";

constexpr std::string_view kMonochromeSpriteVertex = R"glsl(
layout(location = 0) in vec2 a_unit_vertex;
layout(location = 1) in vec4 a_bounds;
layout(location = 2) in vec4 a_content_mask;
layout(location = 3) in vec4 a_color;
layout(location = 4) in ivec4 a_tile_bounds;
layout(location = 5) in vec4 a_rotation_scale;
layout(location = 6) in vec2 a_translation;

uniform ivec2 u_atlas_size;

out vec2 v_tile_position;
out vec4 v_mask_distances;
flat out vec4 v_color;

void main() {
  vec2 p = a_unit_vertex * a_bounds.zw + a_bounds.xy;
  vec2 position = vec2(p.x * a_rotation_scale.x + p.y * a_rotation_scale.y + a_translation.x,
                       p.x * a_rotation_scale.z + p.y * a_rotation_scale.w + a_translation.y);
  gl_Position = to_device_position(position);
  // Interpolated rather than clipped: a transformed sprite may leave its mask.
  v_mask_distances = content_mask_distances(position, a_content_mask);
  v_tile_position = (vec2(a_tile_bounds.xy) + a_unit_vertex * vec2(a_tile_bounds.zw)) / vec2(u_atlas_size);
  v_color = hsla_to_rgba(a_color);
}
)glsl";

constexpr std::string_view kMonochromeSpriteFragment = R"glsl(
uniform sampler2D u_atlas;

in vec2 v_tile_position;
in vec4 v_mask_distances;
flat in vec4 v_color;

void main() {
  if (any(lessThan(v_mask_distances, vec4(0.0)))) {
    out_color = vec4(0.0);
    return;
  }
  float coverage = texture(u_atlas, v_tile_position).r;
  out_color = vec4(v_color.rgb, v_color.a * coverage);
}
)glsl";

constexpr std::string_view kPolychromeSpriteVertex = R"glsl(
layout(location = 0) in vec2 a_unit_vertex;
layout(location = 1) in uint a_grayscale;
layout(location = 2) in float a_opacity;
layout(location = 3) in vec4 a_bounds;
layout(location = 4) in vec4 a_content_mask;
layout(location = 5) in vec4 a_corner_radii;
layout(location = 6) in ivec4 a_tile_bounds;

uniform ivec2 u_atlas_size;

out vec2 v_tile_position;
flat out uint v_grayscale;
flat out float v_opacity;
flat out vec4 v_bounds;
flat out vec4 v_corner_radii;

void main() {
  vec2 position = a_unit_vertex * a_bounds.zw + a_bounds.xy;
  gl_Position = to_device_position(position);
  set_clip_distances(content_mask_distances(position, a_content_mask));
  v_tile_position = (vec2(a_tile_bounds.xy) + a_unit_vertex * vec2(a_tile_bounds.zw)) / vec2(u_atlas_size);
  v_grayscale = a_grayscale;
  v_opacity = a_opacity;
  v_bounds = a_bounds;
  v_corner_radii = a_corner_radii;
}
)glsl";

constexpr std::string_view kPolychromeSpriteFragment = R"glsl(
uniform sampler2D u_atlas;

in vec2 v_tile_position;
flat in uint v_grayscale;
flat in float v_opacity;
flat in vec4 v_bounds;
flat in vec4 v_corner_radii;

void main() {
  clip_fragment();
  vec4 color = texture(u_atlas, v_tile_position);
  if (v_grayscale != 0u) {
    float luminance = dot(color.rgb, vec3(0.2126, 0.7152, 0.0722));
    color.rgb = vec3(luminance);
  }
  float distance = quad_sdf(pixel_position(), v_bounds, v_corner_radii);
  out_color = vec4(color.rgb, color.a * v_opacity * saturate(0.5 - distance));
}
)glsl";

constexpr std::string_view kPathRasterizationVertex = R"glsl(
layout(location = 0) in vec2 a_xy_position;
layout(location = 1) in vec2 a_st_position;
layout(location = 2) in uvec2 a_fill_kind;
layout(location = 3) in vec4 a_fill_solid;
layout(location = 4) in float a_fill_param;
layout(location = 5) in vec4 a_fill_color0;
layout(location = 6) in float a_fill_stop0;
layout(location = 7) in vec4 a_fill_color1;
layout(location = 8) in float a_fill_stop1;
layout(location = 9) in vec4 a_bounds;

out vec2 v_st_position;
flat out vec4 v_bounds;

void main() {
  gl_Position = to_device_position(a_xy_position);
  set_clip_distances(content_mask_distances(a_xy_position, a_bounds));
  prepare_fill(a_fill_kind, a_fill_solid, a_fill_param, a_fill_color0, a_fill_stop0, a_fill_color1, a_fill_stop1);
  v_st_position = a_st_position;
  v_bounds = a_bounds;
}
)glsl";

constexpr std::string_view kPathRasterizationFragment = R"glsl(
in vec2 v_st_position;
flat in vec4 v_bounds;

// Loop-Blinn: inside a quadratic segment where s * s - t < 0; triangles whose
// s does not vary are interior and fully covered. The sign of dFdy does not
// matter, only lengths are used.
void main() {
  clip_fragment();
  vec2 dx = dFdx(v_st_position);
  vec2 dy = dFdy(v_st_position);
  float alpha;
  if (length(vec2(dx.x, dy.x)) < 0.001) {
    alpha = 1.0;
  } else {
    float s = v_st_position.x;
    float t = v_st_position.y;
    vec2 gradient = vec2(2.0 * s * dx.x - dx.y, 2.0 * s * dy.x - dy.y);
    float f = s * s - t;
    alpha = saturate(0.5 - f / length(gradient));
  }
  vec4 color = fill_color(prepared_fill(), pixel_position(), v_bounds);
  out_color = vec4(color.rgb * color.a * alpha, color.a * alpha);
}
)glsl";

constexpr std::string_view kPathSpriteVertex = R"glsl(
layout(location = 0) in vec2 a_unit_vertex;
layout(location = 1) in vec4 a_bounds;

out vec2 v_texture_position;

void main() {
  vec2 position = a_unit_vertex * a_bounds.zw + a_bounds.xy;
  gl_Position = to_device_position(position);
  // The paths texture was rendered with y up, so its rows run bottom to top.
  vec2 viewport = vec2(u_viewport_size);
  v_texture_position = vec2(position.x / viewport.x, 1.0 - position.y / viewport.y);
}
)glsl";

constexpr std::string_view kPathSpriteFragment = R"glsl(
uniform sampler2D u_atlas;

in vec2 v_texture_position;

void main() {
  out_color = texture(u_atlas, v_texture_position);
}
)glsl";

constexpr std::string_view kSurfaceVertex = R"glsl(
layout(location = 0) in vec2 a_unit_vertex;
layout(location = 1) in vec4 a_bounds;
layout(location = 2) in vec4 a_content_mask;

out vec2 v_texture_position;

void main() {
  vec2 position = a_unit_vertex * a_bounds.zw + a_bounds.xy;
  gl_Position = to_device_position(position);
  set_clip_distances(content_mask_distances(position, a_content_mask));
  v_texture_position = a_unit_vertex;
}
)glsl";

constexpr std::string_view kSurfaceFragment = R"glsl(
uniform sampler2D u_luma;
uniform sampler2D u_chroma;

in vec2 v_texture_position;

// Full-range BT.601 with the chroma offset of one half folded into the constants.
void main() {
  clip_fragment();
  float y = texture(u_luma, v_texture_position).r;
  vec2 cbcr = texture(u_chroma, v_texture_position).rg;
  out_color = vec4(y + 1.402 * cbcr.y - 0.701, y - 0.3441 * cbcr.x - 0.7141 * cbcr.y + 0.5291,
                   y + 1.772 * cbcr.x - 0.886, 1.0);
}
)glsl";

template <size_t N>
using Snippets = std::array<std::string_view, N>;

constexpr Snippets<2> kQuadVertexSnippets{kFillVertex, kQuadVertex};
constexpr Snippets<2> kQuadFragmentSnippets{kFillFragment, kQuadFragment};
constexpr Snippets<1> kHoleFragmentSnippets{kHoleFragment};
constexpr Snippets<1> kShadowVertexSnippets{kShadowVertex};
constexpr Snippets<1> kShadowFragmentSnippets{kShadowFragment};
constexpr Snippets<1> kUnderlineVertexSnippets{kUnderlineVertex};
constexpr Snippets<1> kUnderlineFragmentSnippets{kUnderlineFragment};
constexpr Snippets<1> kMonochromeSpriteVertexSnippets{kMonochromeSpriteVertex};
constexpr Snippets<1> kMonochromeSpriteFragmentSnippets{kMonochromeSpriteFragment};
constexpr Snippets<1> kPolychromeSpriteVertexSnippets{kPolychromeSpriteVertex};
constexpr Snippets<1> kPolychromeSpriteFragmentSnippets{kPolychromeSpriteFragment};
constexpr Snippets<2> kPathRasterizationVertexSnippets{kFillVertex, kPathRasterizationVertex};
constexpr Snippets<2> kPathRasterizationFragmentSnippets{kFillFragment, kPathRasterizationFragment};
constexpr Snippets<1> kPathSpriteVertexSnippets{kPathSpriteVertex};
constexpr Snippets<1> kPathSpriteFragmentSnippets{kPathSpriteFragment};
constexpr Snippets<1> kSurfaceVertexSnippets{kSurfaceVertex};
constexpr Snippets<1> kSurfaceFragmentSnippets{kSurfaceFragment};

constexpr ShaderStage V = ShaderStage::Vertex;
constexpr ShaderStage F = ShaderStage::Fragment;

const std::array<ShaderFunction, 17> kFunctions{{
    {"quad_vertex", V, kQuadVertexSnippets},
    {"shadow_vertex", V, kShadowVertexSnippets},
    {"underline_vertex", V, kUnderlineVertexSnippets},
    {"monochrome_sprite_vertex", V, kMonochromeSpriteVertexSnippets},
    {"polychrome_sprite_vertex", V, kPolychromeSpriteVertexSnippets},
    {"path_rasterization_vertex", V, kPathRasterizationVertexSnippets},
    {"path_sprite_vertex", V, kPathSpriteVertexSnippets},
    {"surface_vertex", V, kSurfaceVertexSnippets},
    {"hole_fragment", F, kHoleFragmentSnippets},
    {"quad_fragment", F, kQuadFragmentSnippets},
    {"shadow_fragment", F, kShadowFragmentSnippets},
    {"underline_fragment", F, kUnderlineFragmentSnippets},
    {"monochrome_sprite_fragment", F, kMonochromeSpriteFragmentSnippets},
    {"polychrome_sprite_fragment", F, kPolychromeSpriteFragmentSnippets},
    {"path_rasterization_fragment", F, kPathRasterizationFragmentSnippets},
    {"path_sprite_fragment", F, kPathSpriteFragmentSnippets},
    {"surface_fragment", F, kSurfaceFragmentSnippets},
}};

}  // namespace

std::optional<ShaderFunction> find_shader_function(std::string_view name) {
  for (const ShaderFunction& f : kFunctions) {
    if (f.name == name) return f;
  }
  return std::nullopt;
}

}  // namespace duve::linux_platform
