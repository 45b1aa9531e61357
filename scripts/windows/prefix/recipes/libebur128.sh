# libebur128 with its own copy of queue.h (MinGW has no sys/queue.h).
build() {
  mql_cmake -DBUILD_SHARED_LIBS=ON -DENABLE_INTERNAL_QUEUE_H=ON -DBUILD_STATIC_LIBS=OFF
}
