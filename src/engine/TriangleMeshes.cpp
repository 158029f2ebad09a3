/*
 * Implements the triangle mesh's growable arrays and its three ways of drawing. Vertices,
 * triangles and edges are each parallel arrays: SetCapacity sizes them and SetCount counts them.
 * AddTriangle appends a triangle and, when adjacency is kept, links it to shared edges found or
 * created through the vertices' edge lists. Upload prefers buffer objects and falls back to a
 * compiled display list. Render draws from whichever of buffers, list or arrays is there.
 */
#include "engine/TriangleMeshes.h"

#include "sim/Exceptions.h"

namespace {

template <class Item>
void ResizeExactly(std::vector<Item> &Items, int32_t N) {
  // shrink_to_fit releases spare room that resize alone would keep when shrinking.
  Items.resize(static_cast<size_t>(N));
  Items.shrink_to_fit();
}

// Growing one entry at a time must not copy the whole array each time, so the vector
// may keep spare room there; the size is always exact.
template <class Item>
void ResizeForAppend(std::vector<Item> &Items, int32_t N) {
  Items.resize(static_cast<size_t>(N));
}

}  // namespace

void TIndexList::SetCount(int32_t N) {
  Indices.resize(static_cast<size_t>(N));
  Count = N;
}

void TIndexList::Add(int32_t Index) {
  // The vector grows first, so index Count - 1 is valid when written.
  SetCount(Count + 1);
  Indices[static_cast<size_t>(Count - 1)] = Index;
}

void TMeshVertices::SetCapacity(int32_t N) {
  ResizeExactly(Vertices, N);
  ResizeExactly(EdgeLists, N);
  ResizeExactly(Flags, N);
  // TexCoords2 only follows while HasTexCoords2 is set, so it can be shorter than the other
  // arrays; both drawing paths check its size before using it.
  if (HasTexCoords2) ResizeExactly(TexCoords2, N);
  Capacity = N;
  // Shrinking below Count truncates Count, so Count never exceeds Capacity.
  if (Count > N) Count = N;
}

void TMeshVertices::SetCount(int32_t N) {
  // Only grows the arrays; a smaller N just lowers Count and leaves the storage as it is.
  if (N > Capacity) SetCapacity(N);
  Count = N;
}

void TMeshTriangles::SetCapacity(int32_t N) {
  ResizeForAppend(Vertices, N);
  ResizeForAppend(Edges, N);
  ResizeForAppend(Flags, N);
  Capacity = N;
  if (Count > N) Count = N;
}

void TMeshTriangles::SetCount(int32_t N) {
  if (N > Capacity) SetCapacity(N);
  Count = N;
}

// Returns the new triangle's index; the caller fills its slot in every array.
int32_t TMeshTriangles::Add() {
  SetCount(Count + 1);
  return Count - 1;
}

void TMeshEdges::SetCapacity(int32_t N) {
  ResizeForAppend(Vertices, N);
  ResizeForAppend(TriangleLists, N);
  ResizeForAppend(Flags, N);
  Capacity = N;
  if (Count > N) Count = N;
}

void TMeshEdges::SetCount(int32_t N) {
  if (N > Capacity) SetCapacity(N);
  Count = N;
}

int32_t TMeshEdges::Add() {
  SetCount(Count + 1);
  return Count - 1;
}

void TTriangleMesh::Clear() {
  FTriangles = TMeshTriangles();
  FVertices = TMeshVertices();
  FEdges = TMeshEdges();
}

int32_t TTriangleMesh::FindOrAddEdge(int32_t A, int32_t B) {
  // Searches the edges already at A for one whose other end is B, so A-B and B-A are the same edge
  // and no duplicate is made. A and B must be valid vertex indices.
  for (const int32_t E : FVertices.EdgeLists[static_cast<size_t>(A)].Indices) {
    const TEdgeIndices &Ends = FEdges.Vertices[static_cast<size_t>(E)];
    if (Ends[0] == B || Ends[1] == B) return E;
  }
  const int32_t E = FEdges.Add();
  FEdges.Flags[static_cast<size_t>(E)] = MeshFlagUsed;
  FEdges.Vertices[static_cast<size_t>(E)] = {A, B};
  FEdges.TriangleLists[static_cast<size_t>(E)] = TIndexList();
  // The new edge is listed at both ends, so a later triangle reaching it from either vertex finds
  // it.
  FVertices.EdgeLists[static_cast<size_t>(A)].Add(E);
  FVertices.EdgeLists[static_cast<size_t>(B)].Add(E);
  return E;
}

int32_t TTriangleMesh::AddTriangle(int32_t V0, int32_t V1, int32_t V2) {
  const TTriangleIndices V = {V0, V1, V2};
  // All three indices are checked before anything is appended, so an out-of-range vertex throws
  // with the mesh unchanged.
  for (const int32_t Index : V)
    if (Index < 0 || Index >= FVertices.Count)
      throw EInvalidOperation(Format("Vertex index out of bounds (%d)", Index));

  const int32_t T = FTriangles.Add();
  FTriangles.Flags[static_cast<size_t>(T)] = MeshFlagUsed;
  FTriangles.Vertices[static_cast<size_t>(T)] = V;
  if (!FKeepsAdjacency) {
    // Without adjacency, the edges are marked -1 and no edge records are made.
    FTriangles.Edges[static_cast<size_t>(T)] = {-1, -1, -1};
    return T;
  }
  for (int k = 0; k < 3; ++k) {
    // Edge k runs from V[k] to V[(k + 1) % 3]: for (4, 7, 9) the edges are 4-7, 7-9 and 9-4.
    const int32_t E = FindOrAddEdge(V[k], V[(k + 1) % 3]);
    FTriangles.Edges[static_cast<size_t>(T)][k] = E;
    // Each edge lists every triangle on it, so two triangles sharing an edge both appear there.
    FEdges.TriangleLists[static_cast<size_t>(E)].Add(T);
  }
  return T;
}

std::vector<uint32_t> TTriangleMesh::DrawableIndices() const {
  const size_t VertexCount = FVertices.Vertices.size();
  std::vector<uint32_t> Indices;
  Indices.reserve(static_cast<size_t>(FTriangles.Count) * 3);
  for (int32_t i = 0; i < FTriangles.Count; ++i) {
    // Only triangles whose two low flag bits equal MeshFlagUsed are drawn; the higher bits do not
    // matter.
    if ((FTriangles.Flags[static_cast<size_t>(i)] & 3) != MeshFlagUsed) continue;
    const TTriangleIndices &V = FTriangles.Vertices[static_cast<size_t>(i)];
    // A vertex list shrunk after the triangle was added: skip rather than read past it.
    if (static_cast<size_t>(V[0]) >= VertexCount || static_cast<size_t>(V[1]) >= VertexCount ||
        static_cast<size_t>(V[2]) >= VertexCount)
      continue;
    // Bounds are checked against the vector's size, not Count, because the size is what OpenGL can
    // read.
    Indices.insert(Indices.end(), V.begin(), V.end());
  }
  return Indices;
}

void TTriangleMesh::DrawArrays() {
  const size_t VertexCount = FVertices.Vertices.size();
  // Unit 1's array must cover every vertex OpenGL may read.
  const bool Unit1 = FVertices.HasTexCoords2 && kgl::ARB_multitexture && FVertices.TexCoords2.size() >= VertexCount;
  if (Unit1) {
    glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, FVertices.TexCoords2.data());
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
  }
  // Stride 0 makes OpenGL read each vertex as 2 + 3 + 3 packed floats in that order, which
  // TMeshVertex has to match.
  glInterleavedArrays(GL_T2F_N3F_V3F, 0, FVertices.Vertices.data());
  // The drawable triangles in index order, handed over in one call: OpenGL draws the
  // triangles of one call in their order, so the pixels are those of one call each.
  const std::vector<uint32_t> Indices = DrawableIndices();
  if (!Indices.empty())
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(Indices.size()), GL_UNSIGNED_INT, Indices.data());
  if (Unit1) {
    glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
  }
}

bool TTriangleMesh::UploadToBuffers() {
  if (!kgl::BufferObjects) return false;
  // Names are generated once and reused; glBufferData below replaces the contents on each upload.
  if (FVertexBuffer == 0) FVertexBuffer.Generate();
  if (FIndexBuffer == 0) FIndexBuffer.Generate();
  if (FVertexBuffer == 0 || FIndexBuffer == 0) {
    // A half-made pair is dropped, so later calls see either both buffers or none.
    FVertexBuffer.Reset();
    FIndexBuffer.Reset();
    return false;
  }
  // The buffers take over from any display list compiled earlier.
  FDisplayList.Reset();

  const size_t VertexCount = FVertices.Vertices.size();
  const size_t VertexBytes = VertexCount * sizeof(TMeshVertex);
  FBufferHasTexCoords2 = FVertices.HasTexCoords2 && FVertices.TexCoords2.size() >= VertexCount;
  // The second texture coordinates follow all vertices in the same buffer. With 100 vertices of 32
  // bytes each, they start at byte 3200.
  FTexCoords2Offset = VertexBytes;
  const size_t Coords2Bytes = FBufferHasTexCoords2 ? VertexCount * sizeof(TVector2) : 0;
  glBindBuffer(GL_ARRAY_BUFFER, FVertexBuffer);
  // The buffer is sized for both parts at once, then each part is copied in at its own offset.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(VertexBytes + Coords2Bytes), nullptr, GL_STATIC_DRAW);
  if (VertexBytes > 0)
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(VertexBytes), FVertices.Vertices.data());
  if (Coords2Bytes > 0)
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(VertexBytes), static_cast<GLsizeiptr>(Coords2Bytes),
                    FVertices.TexCoords2.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  // Two bytes an index where every vertex has a 16-bit number.
  std::vector<uint32_t> Indices = DrawableIndices();
  FIndexCount = static_cast<GLsizei>(Indices.size());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, FIndexBuffer);
  // With up to 65536 vertices, every index fits in 16 bits (0 to 65535).
  if (VertexCount <= 65536) {
    const std::vector<uint16_t> Short(Indices.begin(), Indices.end());
    FIndexType = GL_UNSIGNED_SHORT;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(Short.size() * sizeof(uint16_t)), Short.data(),
                 GL_STATIC_DRAW);
  } else {
    FIndexType = GL_UNSIGNED_INT;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(Indices.size() * sizeof(uint32_t)), Indices.data(),
                 GL_STATIC_DRAW);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  return true;
}

void TTriangleMesh::DrawBuffers() {
  // Offsets into the bound buffer travel as pointers.
  const auto Offset = [](size_t Bytes) { return reinterpret_cast<const void *>(Bytes); };
  glBindBuffer(GL_ARRAY_BUFFER, FVertexBuffer);
  const bool Unit1 = FBufferHasTexCoords2 && kgl::ARB_multitexture;
  if (Unit1) {
    glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, Offset(FTexCoords2Offset));
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
  }
  glInterleavedArrays(GL_T2F_N3F_V3F, 0, Offset(0));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, FIndexBuffer);
  if (FIndexCount > 0) glDrawElements(GL_TRIANGLES, FIndexCount, FIndexType, Offset(0));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  // Turns off the client states glInterleavedArrays enabled, after drawing.
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  if (Unit1) {
    glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void TTriangleMesh::Upload() {
  if (!UploadToBuffers()) {
    FVertexBuffer.Reset();
    FIndexBuffer.Reset();
    // An existing list is recompiled in place, recording the arrays' contents as they are now.
    if (FDisplayList == 0) FDisplayList.Generate(1);
    glNewList(FDisplayList, GL_COMPILE);
    DrawArrays();
    glEndList();
  }
  // Without a list (no context) the arrays are all there is to draw from.
  if (!FKeepsArrays && (FVertexBuffer != 0 || FDisplayList != 0)) Clear();
}

void TTriangleMesh::Render() {
  // ReadExtensions without a current context drops the buffer entry points: the buffers
  // are out of reach then.
  if (FVertexBuffer != 0 && glBindBuffer != nullptr)
    DrawBuffers();
  else if (FDisplayList != 0)
    glCallList(FDisplayList);
  else
    DrawArrays();
}
