"""The web service's address and key as settings. An own server over HTTPS is
reached through the prefix's proxy as any HTTPS site is: WinINet asks the proxy
(the double) for a CONNECT tunnel, and the tunnel is passed on to nginx, run with
the shipped site in front of the service started as its shipped unit starts it,
its pictures in a bucket of an S3 object store (Swift on loopback), with a certificate from an authority made for this run that only this prefix's
root store trusts. A value that is no address, and no value at all, leave the
built-in host, and no address sends exactly the bytes the program sent before the
settings existed (with the keep-alive a proxy's sign-in needs), with or without a
key. A redirect is never followed and a cookie never kept."""

import http.client
import json
import socket
from pathlib import Path

import pytest

import corvane_e2e as e2e
from certs_for_tests import CertificateAuthority
from corvane_e2e import wait_for
from deployment import Nginx, ServiceProcess, shared_swift
from test_upload_road import open_selection_menu, prepare

HOST = "pics.corvane.test"
BASE = f"https://{HOST}/team"
KEY = "Team-k3y_for-this.run"
ROOT_STORE = r"HKCU\Software\Microsoft\SystemCertificates\Root\Certificates"
RECENT_KEY = e2e.SETTINGS_KEY + r"\Recent"
RECORDED = Path(__file__).resolve().parent / "data" / "requests_without_service_setting.json"


@pytest.fixture(scope="module")
def authorities(desktop):
    """A trusted authority (in this prefix's root store only) and a stranger, each
    with a server certificate for HOST."""
    trusted = CertificateAuthority(desktop.workdir / "tls-trusted", HOST, "Corvane test authority")
    stranger = CertificateAuthority(desktop.workdir / "tls-stranger", HOST, "Corvane stranger authority")
    name, blob = trusted.root_store_entry()
    desktop.reg_import({ROOT_STORE + "\\" + name: {"Blob": blob}})
    try:
        yield trusted, stranger
    finally:
        desktop.reg_import({}, delete=[ROOT_STORE + "\\" + name])


@pytest.fixture(scope="module")
def deployed(desktop, authorities):
    """The service with an upload key behind nginx, both from the shipped files,
    on a bucket of the S3 store."""
    trusted, _ = authorities
    folder = desktop.workdir / "deployed"
    folder.mkdir(exist_ok=True)
    key_file = folder / "upload.key"
    key_file.write_text(KEY + "\n")
    swift = shared_swift()
    swift.client().create_bucket(Bucket="deployed")
    service = ServiceProcess(folder / "service", "s3://deployed/pictures", BASE, key_file=key_file,
                             environment=dict(swift.environment(), CORVANE_S3_ENDPOINT=swift.endpoint))
    service.bucket = swift.client()
    front = None
    try:
        front = Nginx(folder / "nginx", [service.port], trusted.chain, trusted.key)
        front.authority = trusted
        yield service, front
    finally:
        if front is not None:
            front.stop()
        service.stop()


@pytest.fixture
def dropped_picture(desktop):
    path = desktop.workdir / "own-service.png"
    desktop.picture.crop((200, 150, 360, 270)).save(path)
    return e2e.dos_path(path)


def status_through(front, path):
    """The status nginx answers over TLS for a GET of path, as a browser would see it."""
    sock = socket.create_connection(("127.0.0.1", front.https_port), timeout=20)
    conn = http.client.HTTPSConnection(HOST, front.https_port, timeout=20)
    conn.sock = front.authority.client_context().wrap_socket(sock, server_hostname=HOST)
    try:
        conn.request("GET", path)
        reply = conn.getresponse()
        reply.read()
        return reply.status
    finally:
        conn.close()


def uploads_and_checks(web):
    return [r for r in web.requests if r["method"] == "POST"]


def test_over_https_through_nginx_a_capture_uploads_with_the_key_and_is_taken_back_from_recent_uploads(
        desktop, corvane, web, deployed):
    service, front = deployed
    save_folder = desktop.workdir / "own-service-copies"  # its own: other tests look at the default one
    save_folder.mkdir(exist_ok=True)
    desktop.reset_settings(version_check=False, quick_capture=False, autostart=False,
                           save_folder=e2e.dos_path(save_folder), service=BASE + "/", key=KEY)
    prepare(desktop, web)
    web.tunnel_to = front.https_port
    stored_before = len(service.stored())
    corvane.start_resident()

    menu, entries = open_selection_menu(desktop, (300, 200), (420, 290))
    top, bottom, _ = entries["Upload && Save"]
    desktop.click(menu.rect[0] + 30, (top + bottom) // 2)
    wait_for(lambda: len(service.stored()) > stored_before, 30, what="the service to store the picture")
    name, where = service.stored()[-1]
    assert where == f"s3://deployed/pictures/{name}.jpg"
    link = f"{BASE}/{name}"
    wait_for(lambda: desktop.clipboard() == link, 10, what=f"the clipboard to hold {link}")
    wait_for(desktop.browser_launches, 10, what="the browser launch")
    assert desktop.browser_launches() == [link]
    copy = save_folder / f"{name}.jpg"
    wait_for(copy.exists, 10, what=f"the copy {copy}")
    stored = service.bucket.get_object(Bucket="deployed", Key=f"pictures/{name}.jpg")
    assert copy.read_bytes() == stored["Body"].read()
    assert len(stored["Metadata"]["deletekey-sha256"]) == 64
    # Through the proxy a tunnel to the host of the address, and inside it, past nginx, the upload.
    assert [(r["method"], r["path"]) for r in web.requests] == [("CONNECT", f"{HOST}:443")]
    assert '"POST /team/upload.php HTTP/1.1" 200' in (front.folder / "access.log").read_text()
    assert status_through(front, f"/team/{name}") == 200

    # Recent uploads > the entry > Delete from service, confirmed: the picture is gone from every
    # instance and from the bucket, and so is its entry.
    sub, entries = desktop.recent_uploads()
    assert len(entries) == 2, entries  # the upload and "Clear recent uploads"
    actions, items = desktop.open_submenu(sub, entries, 0)
    assert len(items) == 3, "Copy link, Open and Delete from service"
    top, bottom, _ = items[2]
    desktop.click(actions.rect[0] + 40, (top + bottom) // 2)
    box = desktop.message_box()
    assert "Delete this picture from the service?" in box.message and link in box.message
    desktop.press("Yes")
    wait_for(lambda: f"deleted {name} 127.0.0.1" in service.log(), 30, what="the service to delete the picture")
    wait_for(lambda: not desktop.reg_query(RECENT_KEY), 10, what="the entry to go")
    assert status_through(front, f"/team/{name}") == 404
    assert "pictures/%s.jpg" % name not in [o["Key"] for o in service.bucket.list_objects_v2(
        Bucket="deployed").get("Contents", [])]
    assert '"POST /team/delete.php HTTP/1.1" 200' in (front.folder / "access.log").read_text()
    assert desktop.browser_launches() == [link], "nothing about a delete goes to the browser"


def test_without_the_key_a_keyed_service_refuses_and_the_user_reads_could_not_upload(
        desktop, corvane, web, deployed, dropped_picture):
    service, front = deployed
    desktop.reset_settings(version_check=False, service=BASE)
    web.reset()
    web.tunnel_to = front.https_port
    desktop.clear_clipboard()
    desktop.clear_browser_log()
    stored_before = len(service.stored())
    run = corvane.start(dropped_picture)
    box = desktop.message_box(title="Error", timeout=60)
    assert box.message.splitlines() == ["Could not upload", "The service answered 403: access was refused."]
    desktop.press("Cancel", "Error")
    assert run.wait(timeout=20) == 1
    assert "refused 403 127.0.0.1 POST /team/upload.php: forbidden: this service takes uploads only with its key" \
        in service.log()
    assert len(service.stored()) == stored_before
    assert not desktop.clipboard() and not desktop.browser_launches()


def test_a_certificate_the_prefix_does_not_trust_fails_the_upload(desktop, corvane, web, authorities,
                                                                  dropped_picture):
    _, stranger = authorities
    desktop.reset_settings(version_check=False, service=BASE)
    web.reset()
    web.public_base = BASE
    web.tunnel_context = stranger.server_context()
    desktop.clear_clipboard()
    desktop.clear_browser_log()
    run = corvane.start(dropped_picture)
    box = desktop.message_box(title="Error", timeout=60)
    assert box.message.splitlines() == ["Could not upload", "The certificate is not trusted."]
    assert box.record["owner"] == 0
    assert not desktop.clipboard()
    desktop.press("Cancel", "Error")
    assert run.wait(timeout=20) == 1
    assert [r["method"] for r in web.requests] == ["CONNECT"]  # nothing went through the tunnel
    assert not web.uploads and not desktop.browser_launches()


@pytest.mark.parametrize("value", ["https//pics.corvane.test", "https://user:secret@pics.corvane.test",
                                   "ftp://pics.corvane.test", "https://" + "p" * 300 + ".test"])
def test_a_value_that_is_no_address_leaves_the_built_in_host(desktop, corvane, web, dropped_picture, value):
    desktop.reset_settings(version_check=False, service=value)
    web.reset()
    run = corvane.start(dropped_picture)
    assert run.wait(timeout=60) == 1
    (upload,) = web.uploads
    (request,) = web.requests
    assert (request["method"], request["path"], request["tunnel"]) == (
        "POST", "http://corvane.net:80/upload.php", None)


@pytest.mark.parametrize("key", [None, KEY], ids=["no key", "a key without an address"])
def test_without_an_address_the_requests_are_the_bytes_sent_before_the_settings(desktop, corvane, web,
                                                                                dropped_picture, key):
    desktop.reset_settings(version_check=True, quick_capture=False, autostart=False, key=key)
    web.reset()
    resident = corvane.start()
    wait_for(lambda: uploads_and_checks(web), 30, what="the version check")
    resident.kill()
    assert corvane.start(dropped_picture).wait(timeout=60) == 1

    recorded = json.loads(RECORDED.read_text())
    sent = uploads_and_checks(web)
    assert len(sent) == 2 and len(web.uploads) == 1
    picture = web.uploads[0]["bytes"]
    for request, before in zip(sent, recorded):
        body = before["body"].encode("latin-1").replace(b"<picture>", picture)
        head = before["head"].replace("<length>", str(len(body))).encode("latin-1")
        assert request["head"] == head
        assert request["body"] == body


ELSEWHERE = "http://elsewhere.example/team/upload.php"


@pytest.mark.parametrize("status", [301, 302, 307, 308])
def test_a_redirect_to_another_host_is_a_failure_naming_it_and_the_key_goes_nowhere_else(
        desktop, corvane, web, dropped_picture, shots, status):
    desktop.reset_settings(version_check=False, service="http://pics.corvane.test/team", key=KEY)
    web.reset()
    desktop.clear_clipboard()
    desktop.clear_browser_log()
    web.script("/team/upload.php", status=status, headers={"Location": ELSEWHERE}, count=10)
    run = corvane.start(dropped_picture)
    box = desktop.message_box(title="Error", timeout=60)
    shots("message")
    assert box.message.splitlines() == ["Could not upload", f"The service pointed elsewhere: {ELSEWHERE}"]
    desktop.press("Cancel", "Error")
    assert run.wait(timeout=20) == 1
    # One request, to the stored address; the picture and the key went nowhere else.
    (request,) = web.requests
    assert (request["method"], request["path"]) == ("POST", "http://pics.corvane.test:80/team/upload.php")
    assert KEY.encode() in request["body"]
    assert not web.uploads and not desktop.clipboard() and not desktop.browser_launches()


def test_a_cookie_the_service_sets_is_neither_kept_nor_sent(desktop, corvane, web, dropped_picture):
    desktop.reset_settings(version_check=False)
    web.reset()
    web.script("/upload.php", headers={"Set-Cookie": "tracked=1; Expires=Wed, 01 Jan 2031 00:00:00 GMT; Path=/"})
    assert corvane.start(dropped_picture).wait(timeout=60) == 1
    assert corvane.start(dropped_picture).wait(timeout=60) == 1
    first, second = web.requests
    assert len(web.uploads) == 2
    assert not any(name.lower() == "cookie" for name in second["headers"]), second["headers"]
