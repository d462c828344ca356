#include "duve/elements/image_cache_error.h"

namespace duve {

ImageCacheError ImageCacheError::bad_status(std::string uri, uint16_t status, std::string body) {
  return ImageCacheError(
      std::make_shared<const Payload>(Payload{ImageCacheErrorKind::BadStatus, std::move(body), std::move(uri), status}));
}

std::string ImageCacheError::message() const {
  const Payload& p = *payload_;
  switch (p.kind) {
    case ImageCacheErrorKind::Client: return fmt::format("error: {}", p.detail);
    case ImageCacheErrorKind::Io: return fmt::format("IO error: {}", p.detail);
    case ImageCacheErrorKind::BadStatus:
      return fmt::format("unexpected http status for {}: {}, body: {}", p.uri, p.status, p.detail);
    case ImageCacheErrorKind::Asset: return fmt::format("asset error: {}", p.detail);
    case ImageCacheErrorKind::Image: return fmt::format("image error: {}", p.detail);
    case ImageCacheErrorKind::Svg: return fmt::format("svg error: {}", p.detail);
  }
  return p.detail;
}

}  // namespace duve
