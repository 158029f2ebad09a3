#include "engine/TriangleMeshes.h"

#include "platform/Exceptions.h"

namespace {

template <class Item>
void ResizeExactly(std::vector<Item> &Items, int32_t N) {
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
  SetCount(Count + 1);
  Indices[static_cast<size_t>(Count - 1)] = Index;
}

void TMeshVertices::SetCapacity(int32_t N) {
  ResizeExactly(Vertices, N);
  ResizeExactly(EdgeLists, N);
  ResizeExactly(Flags, N);
  if (HasTexCoords2) ResizeExactly(TexCoords2, N);
  Capacity = N;
  if (Count > N) Count = N;
}

void TMeshVertices::SetCount(int32_t N) {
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
  for (const int32_t E : FVertices.EdgeLists[static_cast<size_t>(A)].Indices) {
    const TEdgeIndices &Ends = FEdges.Vertices[static_cast<size_t>(E)];
    if (Ends[0] == B || Ends[1] == B) return E;
  }
  const int32_t E = FEdges.Add();
  FEdges.Flags[static_cast<size_t>(E)] = MeshFlagUsed;
  FEdges.Vertices[static_cast<size_t>(E)] = {A, B};
  FEdges.TriangleLists[static_cast<size_t>(E)] = TIndexList();
  FVertices.EdgeLists[static_cast<size_t>(A)].Add(E);
  FVertices.EdgeLists[static_cast<size_t>(B)].Add(E);
  return E;
}

int32_t TTriangleMesh::AddTriangle(int32_t V0, int32_t V1, int32_t V2) {
  const TTriangleIndices V = {V0, V1, V2};
  for (const int32_t Index : V)
    if (Index < 0 || Index >= FVertices.Count)
      throw EInvalidOperation(Format("Vertex index out of bounds (%d)", Index));

  const int32_t T = FTriangles.Add();
  FTriangles.Flags[static_cast<size_t>(T)] = MeshFlagUsed;
  FTriangles.Vertices[static_cast<size_t>(T)] = V;
  if (!FKeepsAdjacency) {
    FTriangles.Edges[static_cast<size_t>(T)] = {-1, -1, -1};
    return T;
  }
  for (int k = 0; k < 3; ++k) {
    const int32_t E = FindOrAddEdge(V[k], V[(k + 1) % 3]);
    FTriangles.Edges[static_cast<size_t>(T)][k] = E;
    FEdges.TriangleLists[static_cast<size_t>(E)].Add(T);
  }
  return T;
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
  glInterleavedArrays(GL_T2F_N3F_V3F, 0, FVertices.Vertices.data());
  // The drawable triangles in index order, handed over in one call: OpenGL draws the
  // triangles of one call in their order, so the pixels are those of one call each.
  std::vector<int32_t> Indices;
  Indices.reserve(static_cast<size_t>(FTriangles.Count) * 3);
  for (int32_t i = 0; i < FTriangles.Count; ++i) {
    if ((FTriangles.Flags[static_cast<size_t>(i)] & 3) != MeshFlagUsed) continue;
    const TTriangleIndices &V = FTriangles.Vertices[static_cast<size_t>(i)];
    // A vertex list shrunk after the triangle was added: skip rather than read past it.
    if (static_cast<size_t>(V[0]) >= VertexCount || static_cast<size_t>(V[1]) >= VertexCount ||
        static_cast<size_t>(V[2]) >= VertexCount)
      continue;
    Indices.insert(Indices.end(), V.begin(), V.end());
  }
  if (!Indices.empty())
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(Indices.size()), GL_UNSIGNED_INT, Indices.data());
  if (Unit1) {
    glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
  }
}

void TTriangleMesh::BuildDisplayList() {
  if (FDisplayList == 0) FDisplayList.Generate(1);
  glNewList(FDisplayList, GL_COMPILE);
  DrawArrays();
  glEndList();
}

void TTriangleMesh::Render() {
  if (FDisplayList != 0)
    glCallList(FDisplayList);
  else
    DrawArrays();
}
