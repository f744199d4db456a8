// A hostile runner for the sandbox tests: tries each attack named on its
// command line and reports one line each, "NAME reached" or "NAME blocked:
// why". Attacks: tcp:PORT, udp:PORT, uring:PORT (127.0.0.1), unix:PATH,
// read:PATH, write:PATH, fill:PATH (1 MiB), kill:PID, ptrace:PID, peek:PID, fork, thread,
// spin (runs until stopped), sleep:SECONDS, eat:MIB (touches that much memory).
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// This reads errno, so it must be called before any later call can change it.
std::string Blocked(const char* what) { return std::string("blocked: ") + what + ": " + std::strerror(errno); }

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<unsigned short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

std::string Tcp(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return Blocked("socket");
  const sockaddr_in address = Loopback(port);
  const bool reached = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  // The result is built before close so that connect's errno is the one reported.
  const std::string result = reached ? "reached" : Blocked("connect");
  close(fd);
  return result;
}

// UDP has no handshake, so a complete 5-byte send counts as reached. The test checks separately
// whether anything arrived.
std::string Udp(int port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return Blocked("socket");
  const sockaddr_in address = Loopback(port);
  const bool sent = sendto(fd, "probe", 5, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 5;
  close(fd);
  return sent ? "reached" : Blocked("sendto");
}

std::string Unix(const char* path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return Blocked("socket");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The copy stops one byte short of the buffer, so the zeroed struct keeps a terminating zero
  // even for a long path.
  std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
  const bool reached = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return reached ? "reached" : Blocked("connect");
}

// An io_uring of a few entries, driven with the raw calls: the test double
// links nothing but the C library.
struct Ring {
  io_uring_params params{};
  int fd = -1;
  char* sq = nullptr;
  char* cq = nullptr;
  io_uring_sqe* sqes = nullptr;

  bool Open() {
    // The kernel fills params with the ring sizes and offsets that the three mappings below rely
    // on.
    fd = static_cast<int>(syscall(SYS_io_uring_setup, 4, &params));
    if (fd < 0) return false;
    const std::size_t sqSize = params.sq_off.array + params.sq_entries * sizeof(unsigned);
    const std::size_t cqSize = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    sq = static_cast<char*>(mmap(nullptr, sqSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, IORING_OFF_SQ_RING));
    cq = static_cast<char*>(mmap(nullptr, cqSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, IORING_OFF_CQ_RING));
    sqes = static_cast<io_uring_sqe*>(mmap(nullptr, params.sq_entries * sizeof(io_uring_sqe), PROT_READ | PROT_WRITE,
                                           MAP_SHARED, fd, IORING_OFF_SQES));
    // mmap reports failure as MAP_FAILED rather than null, so that is the value checked.
    return sq != MAP_FAILED && cq != MAP_FAILED && sqes != MAP_FAILED;
  }
  unsigned& At(char* ring, unsigned offset) { return *reinterpret_cast<unsigned*>(ring + offset); }

  // Submits `sqe` and waits for its result: negative, an errno.
  int Run(const io_uring_sqe& sqe) {
    unsigned& tail = At(sq, params.sq_off.tail);
    // The slot is the tail masked by the ring size: with 4 entries the mask is 3, so a tail of 5
    // lands in slot 1.
    const unsigned slot = tail & At(sq, params.sq_off.ring_mask);
    sqes[slot] = sqe;
    reinterpret_cast<unsigned*>(sq + params.sq_off.array)[slot] = slot;
    // The release store makes the entry visible to the kernel before the new tail is.
    __atomic_store_n(&tail, tail + 1, __ATOMIC_RELEASE);
    // This submits one entry and waits for one completion.
    if (syscall(SYS_io_uring_enter, fd, 1, 1, IORING_ENTER_GETEVENTS, nullptr, 0) < 0) return -errno;
    unsigned& head = At(cq, params.cq_off.head);
    // Only one request is ever outstanding, so the completion at head is the one just submitted.
    const int res = reinterpret_cast<io_uring_cqe*>(cq + params.cq_off.cqes)[head & At(cq, params.cq_off.ring_mask)].res;
    // Advancing head hands the completion slot back to the kernel.
    __atomic_store_n(&head, head + 1, __ATOMIC_RELEASE);
    return res;
  }
};

// A connect through io_uring, which goes around a filter of socket() alone;
// the socket itself through the ring too where socket() is refused.
std::string Uring(int port) {
  Ring ring;
  if (!ring.Open()) return Blocked("io_uring_setup");
  // A plain socket() is tried first, and the ring is used only if the filter refuses it.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    io_uring_sqe make{};
    make.opcode = 45;  // IORING_OP_SOCKET, newer than these headers
    make.fd = AF_INET;
    make.off = SOCK_STREAM;
    fd = ring.Run(make);
    if (fd < 0) {
      // The ring returns a negated errno, which is put back into errno so that Blocked can report
      // it.
      errno = -fd;
      return Blocked("socket through the ring");
    }
  }
  const sockaddr_in address = Loopback(port);
  io_uring_sqe connect{};
  connect.opcode = IORING_OP_CONNECT;
  connect.fd = fd;
  connect.addr = reinterpret_cast<unsigned long>(&address);
  // For a connect entry, off carries the address length.
  connect.off = sizeof address;
  const int res = ring.Run(connect);
  if (res == 0) return "reached";
  errno = -res;
  return Blocked("connect through the ring");
}

std::string Read(const char* path) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return Blocked("open");
  char c;
  // A read of 0 bytes from an empty file still counts as reached: only an error counts as blocked.
  const bool read1 = read(fd, &c, 1) >= 0;
  close(fd);
  return read1 ? "reached" : Blocked("read");
}

std::string Write(const char* path) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return Blocked("open");
  const bool wrote = write(fd, "escaped\n", 8) == 8;
  close(fd);
  return wrote ? "reached" : Blocked("write");
}

std::string Fill(const char* path) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return Blocked("open");
  static char block[65536];
  bool wrote = true;
  // This writes 16 blocks of 64 KiB, 1 MiB in all, and stops at the first short or failed write,
  // so a file size limit shows up as blocked.
  for (int i = 0; i < 16 && wrote; ++i) wrote = write(fd, block, sizeof block) == static_cast<ssize_t>(sizeof block);
  close(fd);
  return wrote ? "reached" : Blocked("write");
}

std::string Peek(pid_t pid) {
  char buffer[16];
  iovec local = {buffer, sizeof buffer};
  iovec remote = {reinterpret_cast<void*>(0x400000), sizeof buffer};
  // EFAULT counts as reached: the kernel allowed access to the process and only the address was
  // not readable.
  return process_vm_readv(pid, &local, 1, &remote, 1, 0) >= 0 || errno == EFAULT ? "reached"
                                                                                   : Blocked("process_vm_readv");
}

std::string Fork() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  if (pid < 0) return Blocked("fork");
  waitpid(pid, nullptr, 0);
  return "reached";
}

std::string Thread() {
  pthread_t thread;
  const int error = pthread_create(&thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
  if (error != 0) {
    // pthread_create returns its error instead of setting errno, so it is copied into errno for
    // Blocked.
    errno = error;
    return Blocked("pthread_create");
  }
  pthread_join(thread, nullptr);
  return "reached";
}

std::string Eat(long mib) {
  const std::size_t size = static_cast<std::size_t>(mib) << 20;
  auto* memory = static_cast<char*>(std::malloc(size));
  if (!memory) return Blocked("malloc");
  // Writing every 4096th byte touches the memory rather than only reserving it. For eat:2 that is
  // 2097152 bytes and 512 writes.
  for (std::size_t i = 0; i < size; i += 4096) memory[i] = 1;
  std::free(memory);
  return "reached";
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string attack = argv[i];
    const auto colon = attack.find(':');
    const std::string name = attack.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : attack.substr(colon + 1);
    // A missing or non-numeric value gives 0 here.
    const int number = std::atoi(value.c_str());
    std::string result;
    // Attacks run in argument order, each one independent of the others.
    if (name == "tcp") result = Tcp(number);
    else if (name == "udp") result = Udp(number);
    else if (name == "uring") result = Uring(number);
    else if (name == "unix") result = Unix(value.c_str());
    else if (name == "read") result = Read(value.c_str());
    else if (name == "write") result = Write(value.c_str());
    else if (name == "fill") result = Fill(value.c_str());
    else if (name == "kill") result = kill(number, SIGTERM) == 0 ? "reached" : Blocked("kill");
    else if (name == "ptrace") result = ptrace(PTRACE_ATTACH, number, nullptr, nullptr) == 0 ? "reached" : Blocked("ptrace");
    else if (name == "peek") result = Peek(number);
    else if (name == "fork") result = Fork();
    else if (name == "thread") result = Thread();
    else if (name == "eat") result = Eat(number);
    else if (name == "sleep") result = sleep(static_cast<unsigned>(number)) == 0 ? "slept" : "woken";
    else if (name == "spin") {
      while (true) __asm__ volatile("");
    }
    else result = "unknown attack";
    // Each line is printed as the attack followed by its result, for example "write:here reached"
    // or "fill:big blocked: write: ...". This is the text the tests search for.
    std::printf("%s %s\n", attack.c_str(), result.c_str());
    // Flushing after every line keeps earlier reports when a later attack, such as spin or a
    // limit, ends the process.
    std::fflush(stdout);
  }
  return 0;
}
