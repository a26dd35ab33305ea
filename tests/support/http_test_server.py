# A small HTTP server for the HTTP client's tests: prints its port, then answers by path.
import socket
import sys
import threading


def handle(connection):
    with connection:
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = connection.recv(4096)
            if not chunk:
                return
            data += chunk
        head, body = data.split(b"\r\n\r\n", 1)
        lines = head.decode("latin-1").split("\r\n")
        path = lines[0].split(" ")[1]
        length = 0
        for line in lines[1:]:
            if line.lower().startswith("content-length:"):
                length = int(line.split(":", 1)[1])
        while len(body) < length:
            chunk = connection.recv(4096)
            if not chunk:
                break
            body += chunk
        if path == "/echo":
            connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
        elif path == "/request":
            connection.sendall(b"HTTP/1.0 200 OK\r\n\r\n" + head + b"\r\n\r\n")
        elif path == "/closed":
            connection.sendall(b"HTTP/1.0 200 OK\r\nServer: test\r\n\r\nbody ended by close")
        elif path == "/moved":
            connection.sendall(b"HTTP/1.0 301 Moved Permanently\r\nLocation: /x\r\n\r\n")
        elif path == "/garbled":
            connection.sendall(b"garbled\r\n\r\n")
        elif path == "/longheader":
            connection.sendall(b"HTTP/1.0 200 OK\r\nX-Long: " + b"a" * 3000 + b"\r\n\r\nbody")
        elif path == "/badlength":
            connection.sendall(b"HTTP/1.0 200 OK\r\nContent-length: 12x\r\n\r\nbody")
        elif path == "/trickle":
            connection.sendall(b"HTTP/1.0 200 OK\r\nContent-length: 10\r\n\r\n")
            for byte in b"0123456789":
                connection.sendall(bytes([byte]))
        else:
            connection.sendall(b"HTTP/1.0 404 Not here\r\n\r\n")


listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(8)
print(listener.getsockname()[1], flush=True)
while True:
    client, _ = listener.accept()
    threading.Thread(target=handle, args=(client,), daemon=True).start()
