#include "duve/elements/image_source.h"

#include <cctype>

#include "duve/elements/asset_cache.h"
#include "duve/window.h"

namespace duve {
namespace {

bool is_unreserved_or_sub_delim(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-._~!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Every character allowed in a path and query, with well-formed %XX escapes.
bool valid_path(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        return false;
      }
      i += 2;
    } else if (!is_unreserved_or_sub_delim(c) && c != ':' && c != '@' && c != '/' && c != '?') {
      return false;
    }
  }
  return true;
}

bool valid_port(std::string_view port) {
  if (port.empty() || port.size() > 5) return port.empty();
  for (char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// host[:port], the host a registered name or a bracketed IP literal;
// `userinfo@` in front when allowed.
bool valid_authority(std::string_view text, bool allow_userinfo) {
  if (allow_userinfo) {
    if (size_t at = text.rfind('@'); at != std::string_view::npos) {
      if (!valid_path(text.substr(0, at)) || text.substr(0, at).find('/') != std::string_view::npos) return false;
      text = text.substr(at + 1);
    }
  }
  if (text.empty()) return false;
  std::string_view host = text;
  std::string_view port;
  if (text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    host = text.substr(1, close - 1);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && (rest.front() != ':' || !valid_port(rest.substr(1)))) return false;
    for (char c : host) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    return !host.empty();
  }
  if (size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (!valid_port(port)) return false;
  }
  if (host.empty()) return false;
  for (size_t i = 0; i < host.size(); ++i) {
    if (host[i] == '%') {
      if (i + 2 >= host.size()) return false;
      i += 2;
    } else if (!is_unreserved_or_sub_delim(host[i])) {
      return false;
    }
  }
  return true;
}

bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
  for (char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

bool is_uri(std::string_view text) {
  if (text.empty()) return false;
  if (text == "*") return true;
  if (text.front() == '/') return valid_path(text);
  if (size_t scheme_end = text.find("://"); scheme_end != std::string_view::npos) {
    if (!valid_scheme(text.substr(0, scheme_end))) return false;
    std::string_view rest = text.substr(scheme_end + 3);
    size_t authority_end = rest.find_first_of("/?");
    if (authority_end == std::string_view::npos) authority_end = rest.size();
    return valid_authority(rest.substr(0, authority_end), true) && valid_path(rest.substr(authority_end));
  }
  return valid_authority(text, false);
}

ImageSource ImageSource::from_string(std::string_view text) {
  SharedString shared{text};
  if (is_uri(text)) return {ImageResource::uri(std::move(shared))};
  return {ImageResource::embedded(std::move(shared))};
}

std::optional<ImageLoadResult> use_data(const ImageSource& source, ImageCache* cache, Window& window, App& app) {
  struct Visitor {
    ImageCache* cache;
    Window& window;
    App& app;
    std::optional<ImageLoadResult> operator()(const ImageResource& resource) const {
      if (cache) return cache->load(resource, window, app);
      return use_asset<ImageAssetLoader>(resource, window, app);
    }
    std::optional<ImageLoadResult> operator()(const std::shared_ptr<const RenderImage>& image) const { return image; }
    std::optional<ImageLoadResult> operator()(const std::shared_ptr<const Image>& image) const {
      return use_asset<ImageDecoder>(image, window, app);
    }
    std::optional<ImageLoadResult> operator()(const std::shared_ptr<const CustomImageSource>& custom) const {
      return (*custom)(window, app);
    }
  };
  return std::visit(Visitor{cache, window, app}, source.value);
}

void remove_asset(const ImageSource& source, App& app) {
  if (auto* resource = std::get_if<ImageResource>(&source.value)) {
    remove_asset<ImageAssetLoader>(*resource, app);
  } else if (auto* image = std::get_if<std::shared_ptr<const Image>>(&source.value)) {
    remove_asset<ImageDecoder>(*image, app);
  }
}

}  // namespace duve
